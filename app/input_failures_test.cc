/*
 * Checks, character for character, what show_input_failure and show_close_failures write to the
 * console. Both tests start from the same made-up paths and open no file; failures are built by
 * hand and the shown text is compared with an expected string. A recorder is attached before each
 * call, its operations are taken after it, and the console is then detached, so each capture holds
 * one call's output.
 */
#include "app/input_failures.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "gtest/gtest.h"
#include "tests/console_script.h"

namespace {

RunFiles board_files() {
  RunFiles files{};
  std::strcpy(files.configuration_path, "/srv/bbs/fylox.CFG");
  std::strcpy(files.areas_path, "/srv/bbs/fylox.ARE");
  // Mixed case and a closing space tell the two spellings apart: the failure line must show
  // C:\PCB\FILES.DAT with the space kept, the reason line the path exactly as here.
  std::strcpy(files.filebase_path, "c:\\pcb\\Files.dat ");
  std::strcpy(files.conference_data_path, "c:\\pcb\\conf.dat");
  return files;
}

// Expected texts take the error's words from file_error_reason at run time, so they don't depend
// on how it words the error.
std::string reason_of(int error) {
  char reason[256];
  file_error_reason(error, reason, sizeof reason);
  return reason;
}

InputFailure failure(InputFault fault, InputName file, int line = 0,
                     bool beside_program = false) {
  // Inside the body this variable hides the function of the same name. Zero-filling leaves `lines`
  // at 0, which only the too-few-lines case sets.
  InputFailure failure{};
  failure.fault = fault;
  failure.file = file;
  failure.error = kFileInputOutputError;
  failure.line = line;
  failure.beside_program = beside_program;
  return failure;
}

std::string shown(const RunFiles& files, const InputFailure& shown_failure) {
  recorder_attach();
  show_input_failure(files, shown_failure);
  std::string text;
  for (const ConsoleOp& op : recorder_take()) {
    // Colour changes add nothing to the returned text; each one met must be colour 4. A call that
    // shows nothing returns an empty string.
    if (op.kind == OpKind::kForeground) {
      EXPECT_EQ(op.colour, 4) << "failures are red";
    } else {
      text += op.text;
    }
  }
  console_attach(nullptr);
  return text;
}

// Each kind of failure of each input, as the listing and the check show
// it: a data file by its path upper-cased and, under it, as the
// configuration writes it with the line that does; a data file's close by
// what it is.
TEST(InputFailuresTest, WordsEachFailureOfEachInput) {
  const RunFiles files = board_files();
  const std::string io = reason_of(kFileInputOutputError);
  // The configuration appears by its last path component only, fylox.CFG, while the failure lines
  // give its whole path.
  const std::string files_line =
      "  \"c:\\pcb\\Files.dat \" (line 1 of fylox.CFG): " + io + "\n\r";
  const std::string conf_line =
      "  \"c:\\pcb\\conf.dat\" (line 2 of fylox.CFG): " + io + "\n\r";
  const std::string hint =
      "  name the board's configuration with --config FILE (see 'fylox "
      "--help')\n\r";
  InputFailure too_long =
      failure(InputFault::kLineTooLong, InputName::kConfiguration, 3);
  // No system error lies behind this fault: the reason is built from `line`, here 3, instead of
  // the words for an error code.
  too_long.error = 0;
  InputFailure too_few =
      failure(InputFault::kTooFewLines, InputName::kConfiguration);
  too_few.error = 0;
  // The number of lines found, which the reason shows as "2 of its 3 lines".
  too_few.lines = 2;
  const struct {
    InputFailure failure;
    std::string text;
  } cases[] = {
      {failure(InputFault::kOpen, InputName::kConfiguration, 0, true),
       "? Error opening file - /srv/bbs/fylox.CFG\n\r  " + io + "\n\r" + hint},
      // One that --config named is the sysop's own: no hint.
      {failure(InputFault::kOpen, InputName::kConfiguration),
       "? Error opening file - /srv/bbs/fylox.CFG\n\r  " + io + "\n\r"},
      // The hint is for a configuration not found, not one that failed.
      {failure(InputFault::kRead, InputName::kConfiguration, 0, true),
       "? Error reading file - /srv/bbs/fylox.CFG\n\r  " + io + "\n\r"},
      {too_long,
       "? Error reading file - /srv/bbs/fylox.CFG\n\r  line 3 is longer than "
       "4095 characters\n\r"},
      {too_few,
       "? Error reading file - /srv/bbs/fylox.CFG\n\r  it has 2 of its 3 "
       "lines (filebase, conference data file, separator)\n\r"},
      {failure(InputFault::kOpen, InputName::kAreas),
       "? Error opening file - /srv/bbs/fylox.ARE\n\r  " + io + "\n\r"},
      {failure(InputFault::kRead, InputName::kAreas),
       "? Error reading file - /srv/bbs/fylox.ARE\n\r  " + io + "\n\r"},
      {failure(InputFault::kClose, InputName::kAreas),
       "? Error closing file - /srv/bbs/fylox.ARE\n\r  " + io + "\n\r"},
      {failure(InputFault::kOpen, InputName::kConferenceData,
               kConferenceDataLine),
       "? Error opening file - C:\\PCB\\CONF.DAT\n\r" + conf_line},
      {input_read_failure(InputName::kConferenceData, kFileInputOutputError),
       "? Error reading file - C:\\PCB\\CONF.DAT\n\r" + conf_line},
      {failure(InputFault::kClose, InputName::kConferenceData,
               kConferenceDataLine),
       "? Error closing file - conference data file\n\r" + conf_line},
      {failure(InputFault::kOpen, InputName::kFilebase, kFilebaseLine),
       "? Error opening file - C:\\PCB\\FILES.DAT \n\r" + files_line},
      {input_read_failure(InputName::kFilebase, kFileInputOutputError),
       "? Error reading file - C:\\PCB\\FILES.DAT \n\r" + files_line},
      {failure(InputFault::kClose, InputName::kFilebase, kFilebaseLine),
       "? Error closing file - filebase\n\r" + files_line},
      {InputFailure{}, ""},
  };
  for (const auto& c : cases) {
    // A mismatch doesn't stop the loop, so the row's text is printed to tell which case failed.
    EXPECT_EQ(shown(files, c.failure), c.text) << c.text;
  }
}

TEST(InputFailuresTest, ShowsEveryCloseThatFailedInOrder) {
  const RunFiles files = board_files();
  InputsClosed closed{};
  // Storing and counting go together: `count` ends at 2, matching the filled slots.
  closed.failures[closed.count++] =
      failure(InputFault::kClose, InputName::kAreas);
  closed.failures[closed.count++] =
      failure(InputFault::kClose, InputName::kFilebase, kFilebaseLine);
  recorder_attach();
  show_close_failures(files, closed);
  std::string text;
  // Colour operations aren't filtered out here, so the comparison also relies on their text being
  // empty.
  for (const ConsoleOp& op : recorder_take()) text += op.text;
  console_attach(nullptr);
  const std::string io = reason_of(kFileInputOutputError);
  EXPECT_EQ(text, "? Error closing file - /srv/bbs/fylox.ARE\n\r  " + io +
                      "\n\r? Error closing file - filebase\n\r  "
                      "\"c:\\pcb\\Files.dat \" (line 1 of fylox.CFG): " +
                      io + "\n\r");
}

}  // namespace

// The configuration file: which paths are opened, in which order, what is
// shown, and the separator, against the plain rules. The first byte says
// which of the two data files exist; the rest is the configuration.

#include "app/input_failures.h"
#include "fuzz/fuzz_support.h"
#include "input/input_files.h"
#include "platform/testing/file-memory.h"
#include "platform/text/ascii.h"

namespace {

// A path line's text up to a NUL, less its line end if it has one.
std::string path_of(std::string line) {
  line = c_text(line);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string upper(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_reset();
  const std::string configuration(reinterpret_cast<const char*>(data) + 1,
                                  size - 1);
  memory_file_put("/b/fylox.CFG", configuration);
  memory_file_put("/b/fylox.ARE", "");

  // Lines are read with room for one character more than 4095; a piece
  // that fills it without a line end is a line too long.
  std::vector<std::string> lines = dos_lines(configuration, 4097);
  size_t too_long = 0;
  for (size_t i = 0; i < lines.size() && i < 3; ++i) {
    if (lines[i].back() != '\n' && lines[i].size() > 4095) {
      too_long = i + 1;
      lines.resize(i);
      break;
    }
  }
  std::string filebase, conference_data;
  if (too_long == 0 && lines.size() >= 3) {
    // Opened as written, shown upper-cased.
    filebase = path_of(lines[0]);
    conference_data = path_of(lines[1]);
    // A data path may name a companion file; that file then stays as it
    // is, rather than the model emptying the configuration it reads.
    const auto is_companion = [](const std::string& path) {
      return path == "/b/fylox.CFG" || path == "/b/fylox.ARE";
    };
    if ((data[0] & 1) && !is_companion(conference_data)) {
      memory_file_put(conference_data, "");
    }
    if ((data[0] & 2) && !is_companion(filebase)) {
      memory_file_put(filebase, "");
    }
  }

  RunFiles files{};
  const InputFailure failure = open_inputs(&files, "/b/fylox.EXE");
  // The stage shows nothing; its result is what the program shows.
  FUZZ_CHECK(fuzz_console_text().empty());
  show_input_failure(files, failure);
  const int status = failure.fault == InputFault::kNone ? 0 : 1;

  std::vector<std::string> expected = {"/b/fylox.CFG"};
  std::string shown;
  int expected_status = 1;
  if (too_long != 0) {
    shown = "? Error reading file - /b/fylox.CFG\n\r  line " +
            std::to_string(too_long) + " is longer than 4095 characters\n\r";
  } else if (lines.size() < 3) {
    shown = "? Error reading file - /b/fylox.CFG\n\r  it has " +
            std::to_string(lines.size()) +
            " of its 3 lines (filebase, conference data file, separator)\n\r";
  } else {
    expected.push_back("/b/fylox.ARE");
    expected.push_back(conference_data);
    // Both paths may be the same; then the first put made it exist.
    std::string ignored;
    const bool have_conference = memory_file_get(conference_data, &ignored);
    const bool have_filebase = memory_file_get(filebase, &ignored);
    if (!have_conference) {
      // The reason line quotes the path as written; memory files name
      // their errors by number.
      shown = "? Error opening file - " + upper(conference_data) + "\n\r  \"" +
              conference_data + "\" (line 2 of fylox.CFG): error 2\n\r";
    } else {
      expected.push_back(filebase);
      if (!have_filebase) {
        shown = "? Error opening file - " + upper(filebase) + "\n\r  \"" +
                filebase + "\" (line 1 of fylox.CFG): error 2\n\r";
      } else {
        expected_status = 0;
        FUZZ_CHECK(files.separator == lines[2][0]);
      }
    }
  }
  FUZZ_CHECK(status == expected_status);
  FUZZ_CHECK(memory_files_opened() == expected);
  FUZZ_CHECK(fuzz_console_text() == shown);
  close_inputs(&files);
  return 0;
}

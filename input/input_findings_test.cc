/*
 * Checks the findings against single bytes and small files written for each case. The separator
 * and configuration tests run one function over a table of inputs; the fault tests build an
 * `Inputs`, which writes three files, opens them into a `RunFiles` and closes them when it goes
 * out of scope. There the warnings are found first and passed into the fault search, whose results
 * and counts are then compared.
 */
#include "input/input_findings.h"

#include <string>

#include "gtest/gtest.h"
#include "input/record_layout.h"
#include "tests/board_files.h"

namespace {

TEST(SeparatorFaultTest, TellsTheBytesAReportCannotShowBetweenDigits) {
  // 0xC2 and 0xF4 are the two ends of the lead-byte range, so narrowing it at either end fails
  // here.
  const struct {
    unsigned char byte;
    SeparatorFault fault;
  } cases[] = {
      {',', SeparatorFault::kNone},
      {'.', SeparatorFault::kNone},
      {' ', SeparatorFault::kNone},
      {'\n', SeparatorFault::kLineEnd},
      {'\r', SeparatorFault::kLineEnd},
      {'\0', SeparatorFault::kControl},
      {'\t', SeparatorFault::kControl},
      {0x7F, SeparatorFault::kControl},
      // Code page 437 characters a sysop may mean: a continuation byte,
      // and bytes UTF-8 never uses.
      {0xA0, SeparatorFault::kNone},
      {0xC0, SeparatorFault::kNone},
      {0xF5, SeparatorFault::kNone},
      {0xC2, SeparatorFault::kUtf8Lead},
      {0xE2, SeparatorFault::kUtf8Lead},
      {0xF4, SeparatorFault::kUtf8Lead},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(separator_fault(static_cast<char>(c.byte)), c.fault)
        << int{c.byte};
  }
}

// The open inputs of a board whose data files hold `filebase` and
// `conference_data` bytes and whose areas file is `areas`.
struct Inputs {
  // The destructor's body runs before the members are destroyed, so the files are closed while
  // `directory` still exists.
  TempDirectory directory;
  RunFiles files{};
  Inputs(size_t filebase, size_t conference_data, const std::string& areas) {
    write_file(directory / "FILES.DAT", std::string(filebase, 'f'));
    write_file(directory / "CONF.DAT", std::string(conference_data, 'c'));
    write_file(directory / "FYLOX.ARE", areas);
    EXPECT_TRUE(
        file_open_read(&files.filebase, (directory / "FILES.DAT").c_str()));
    EXPECT_TRUE(file_open_read(&files.conference_data,
                               (directory / "CONF.DAT").c_str()));
    EXPECT_TRUE(dos_text_open(&files.areas, (directory / "FYLOX.ARE").c_str()));
    // A comma raises no separator warning, so a test that wants one has to set another byte.
    files.separator = ',';
  }
  ~Inputs() {
    file_close(&files.filebase);
    file_close(&files.conference_data);
    dos_text_close(&files.areas);
  }
};

TEST(FindInputFaultsTest, SaysWhatTheSizesAndTheAreasFileHold) {
  // These are 567 and 2803 bytes. In the swapped case 2803 is 4 * 567 + 535 and 2835 is 2803 + 32,
  // so both sizes are partial and two notes are expected.
  constexpr size_t kFile = kFilebaseRecordSize;
  constexpr size_t kConference = kConferenceRecordSize;
  const struct {
    size_t filebase;
    size_t conference_data;
    std::string areas;
    bool empty, filebase_partial, conference_partial, swapped;
    int end_line;
  } cases[] = {
      {2 * kFile, kConference, "GAME Games\r\n\x1A", false, false, false, false,
       0},
      {0, kConference, "", true, false, false, false, 0},
      {kFile - 1, kConference, "", true, true, false, false, 0},
      {3 * kFile + 10, 2 * kConference, "", false, true, false, false, 0},
      {kFile, kConference + 1, "", false, false, true, false, 0},
      // Each size a whole number of the other's records.
      {kConference, 5 * kFile, "", false, true, true, true, 0},
      // Text after the Ctrl-Z is never read; line ends after it are
      // nothing.
      {kFile, kConference, "GAME A\r\n\x1A\r\nUTIL B\r\n", false, false, false,
       false, 2},
      {kFile, kConference, "\x1A\r\n\x1A", false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    Inputs inputs(c.filebase, c.conference_data, c.areas);
    const InputFaults faults =
        find_input_faults(&inputs.files, find_input_warnings(inputs.files));
    SCOPED_TRACE(testing::Message()
                 << c.filebase << " " << c.conference_data << " " << c.areas);
    EXPECT_EQ(faults.filebase_size, static_cast<int64_t>(c.filebase));
    EXPECT_EQ(faults.filebase_empty, c.empty);
    EXPECT_EQ(faults.filebase_partial, c.filebase_partial);
    EXPECT_EQ(faults.conference_partial, c.conference_partial);
    EXPECT_EQ(faults.maybe_swapped, c.swapped);
    EXPECT_EQ(faults.areas_end_line, c.end_line);
    // No areas text in the table starts with a byte-order mark and the separator is a comma, so an
    // empty filebase is the one warning expected.
    EXPECT_EQ(input_warning_count(faults), c.empty ? 1 : 0);
    // Each true flag adds 1. `swapped` is left out because a suspected swap is not a note of its
    // own; the partial sizes behind it are counted.
    EXPECT_EQ(input_note_count(faults),
              c.filebase_partial + c.conference_partial + (c.end_line != 0));
  }
}

TEST(FindInputFaultsTest, CountsWhatARunWarnsOfWithTheRefusals) {
  // The escape \xBF stops at G, which is no hexadecimal digit; a text starting with A to F would
  // be read as part of it.
  Inputs inputs(0, kConferenceRecordSize, "\xEF\xBB\xBFGAME Games\n");
  // Set before the warnings are found, since they classify the separator as it is at that moment.
  inputs.files.separator = '\n';
  const InputFaults faults =
      find_input_faults(&inputs.files, find_input_warnings(inputs.files));
  EXPECT_TRUE(faults.warnings.areas_marked);
  EXPECT_EQ(faults.warnings.separator, SeparatorFault::kLineEnd);
  // The mark, the separator and the empty filebase.
  EXPECT_EQ(input_warning_count(faults), 3);
}

// The two-byte case covers a read that ends inside the mark, and the last check a path where no
// file was written.
TEST(ConfigurationStartsWithMarkTest, SeesOnlyAMarkAtTheStart) {
  TempDirectory directory;
  const std::string path = directory / "FYLOX.CFG";
  const struct {
    std::string bytes;
    bool marked;
  } cases[] = {
      {"\xEF\xBB\xBF/srv/FILES.DAT\n", true},
      {"/srv/FILES.DAT\n\xEF\xBB\xBF", false},
      {"\xEF\xBB", false},
      {"", false},
  };
  for (const auto& c : cases) {
    write_file(path, c.bytes);
    EXPECT_EQ(configuration_starts_with_mark(path.c_str()), c.marked)
        << c.bytes;
  }
  EXPECT_FALSE(configuration_starts_with_mark((directory / "NONE").c_str()));
}

}  // namespace

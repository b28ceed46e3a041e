// The built program, run as a sysop would run it: on a terminal, with its
// standard output redirected, and as a scheduled job with no terminal.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/console_script.h"
#include "tests/screen.h"

namespace {

const std::string kBinary = FYLOX_BINARY;

std::vector<std::string> command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kBinary);
  return arguments;
}

std::vector<ConsoleOp> banner_and_identification() {
  std::vector<ConsoleOp> ops = banner_script();
  for (const ConsoleOp& op : identification_script()) ops.push_back(op);
  return ops;
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// What the terminal shows, read back from the bytes it received.
Screen drawn_screen(const ChildOutcome& outcome) {
  Screen screen = make_screen(80, 25);
  terminal_model_feed(screen, outcome.terminal);
  EXPECT_EQ(screen.errors, "");
  return screen;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string cp437_log(const std::string& text) {
  return plain_log({{OpKind::kText, 0, text}});
}

// A small board of three conferences beside a copy of the program. Its
// filebase holds 250 records: conference 1's four areas, an area of
// conference 0 and a code no conference lists, in turn. The configuration
// names the data files in lower case although they are upper case.
struct Board {
  Board() {
    program = dir / "fylox";
    write_file(program, read_file(kBinary));
    ::chmod(program.c_str(), 0755);
    const std::vector<std::string> codes = {"GAME", "AB",  "UTIL",
                                            "DUP",  "GEN", "ZZZ"};
    std::string filebase;
    for (uint32_t i = 0; i < 250; ++i) {
      filebase +=
          filebase_record(2000 * i * i + 7, static_cast<uint16_t>(i % 7),
                          codes[i % codes.size()]);
    }
    BoardFiles files;
    files.configuration =
        configuration_text(dir / "files.dat", dir / "conf.dat", ".\r\n");
    files.areas =
        "GAME Games and utilities\r\nAB   Misc\r\nUTIL Tools\r\n"
        "DUP  Duplicates\r\nGEN  General\r\n\x1A";
    files.conference_data =
        conference_record("Main board", {"GEN"}) +
        conference_record("Games and fun",
                          {"GAME", "AB", "UTIL", "DUP", "DUP"}) +
        conference_record("Other", {"GAME", "X"});
    files.filebase = filebase;
    lay_out_board(dir.path, files);
  }
  TempDirectory dir;
  std::string program;
};

// Everything a run on the board for conference 1 shows.
std::vector<ConsoleOp> whole_run_script() {
  std::vector<ConsoleOp> ops = banner_and_identification();
  ops.push_back({OpKind::kForeground, 5, ""});
  ops.push_back(
      {OpKind::kText, 0, "% Processing conference 1 - Games and fun\n\r"});
  ops.push_back({OpKind::kForeground, 14, ""});
  ops.push_back({OpKind::kText, 0,
                 "#    0/ 250 files -  0% processed...\r"
                 "#  100/ 250 files - 40% processed...\r"
                 "#  200/ 250 files - 80% processed...\r"
                 "#  250/ 250 files - 100% processed...\n\r"});
  // 168 of the 250 files are conference 1's, with 6,985,609,176 bytes.
  ops.push_back({OpKind::kForeground, 6, ""});
  ops.push_back({OpKind::kText, 0,
                 "# Total 6985 MB, 168 files and 504 DLs found in "
                 "conference #1\n\r"});
  return merged(ops);
}

const std::vector<std::vector<std::string>> kWrongArgumentCounts = {
    {}, {"1", "2"}, {"1", "2", "3"}};

TEST(EndToEndTest, OnATerminalWrongArgumentCountDrawsBannerThenUsage) {
  for (const auto& arguments : kWrongArgumentCounts) {
    const ChildOutcome outcome =
        run_on_terminal(command(arguments), 80, 25, StandardOutput::kTerminal);
    EXPECT_EQ(outcome.exit_code, 1);

    Screen meant = make_screen(80, 25);
    apply_to_screen(meant, banner_script());
    console_model_standard_output(meant, kUsageText);
    EXPECT_EQ(screen_difference(meant, drawn_screen(outcome)), "");

    EXPECT_TRUE(contains(outcome.terminal, "▄▄▄▄"));
    EXPECT_TRUE(contains(outcome.terminal, "\x1b[97m"));  // white edge
    EXPECT_TRUE(contains(outcome.terminal, "\x1b[47m"));  // grey face
    EXPECT_FALSE(contains(outcome.terminal, "≡"));
  }
}

TEST(EndToEndTest, OnATerminalAWholeRunDrawsEveryStage) {
  const Board board;
  const ChildOutcome outcome = run_on_terminal(
      {board.program, "1"}, 80, 25, StandardOutput::kTerminal, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);  // no reports are written yet

  Screen meant = make_screen(80, 25);
  apply_to_screen(meant, whole_run_script());
  const Screen drawn = drawn_screen(outcome);
  EXPECT_EQ(screen_difference(meant, drawn), "");
  EXPECT_EQ(screen_row_text(drawn, 6).substr(0, 14), "≡ Fylox v1.1");
  EXPECT_EQ(screen_cell(drawn, 6, 0).foreground, 9);
  EXPECT_EQ(screen_row_text(drawn, 8).substr(0, 37),
            "#  250/ 250 files - 100% processed...");
  EXPECT_EQ(screen_cell(drawn, 8, 0).foreground, 14);
  // The terminal gets its own colours back at the end.
  const std::string reset = "\x1b[0m";
  ASSERT_GT(outcome.terminal.size(), 2 * reset.size());
  EXPECT_EQ(outcome.terminal.substr(outcome.terminal.size() - reset.size()),
            reset);
  EXPECT_NE(outcome.terminal.substr(outcome.terminal.size() - 2 * reset.size()),
            reset + reset);
}

TEST(EndToEndTest, RedirectedStandardOutputLeavesTheConsoleOnTheTerminal) {
  const ChildOutcome outcome =
      run_on_terminal(command({}), 80, 25, StandardOutput::kPipe);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.standard_output, kUsageText);

  Screen meant = make_screen(80, 25);
  apply_to_screen(meant, banner_script());
  EXPECT_EQ(screen_difference(meant, drawn_screen(outcome)), "");
}

TEST(EndToEndTest, WithoutATerminalTheConsoleGoesToStandardError) {
  for (const auto& arguments : kWrongArgumentCounts) {
    const ChildOutcome outcome = run_detached(command(arguments));
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_output, kUsageText);
    EXPECT_EQ(outcome.standard_error, plain_log(banner_script()));
  }

  // The whole run, from another directory: the companions are found beside
  // the program, not in the current directory.
  const Board board;
  const ChildOutcome outcome = run_detached({board.program, "1"}, "/");
  EXPECT_EQ(outcome.exit_code, 1);  // no reports are written yet
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error, plain_log(whole_run_script()));
  EXPECT_FALSE(contains(outcome.standard_error, "\x1b"));
}

TEST(EndToEndTest, InputFailuresNameThePathAndExit) {
  const std::string red_exit = "\xFE Exiting\n\r";
  {
    const Board board;
    ASSERT_EQ(::unlink((board.dir / "FILES.DAT").c_str()), 0);
    const ChildOutcome outcome = run_detached({board.program, "1"});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(
        outcome.standard_error,
        plain_log(banner_and_identification()) +
            cp437_log("? Error opening file - " +
                      upper(board.dir / "FILES.DAT") + "\n\r" + red_exit));
  }
  {
    const Board board;
    // Conference 0 lists a single area.
    const ChildOutcome outcome = run_detached({board.program, "0"});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_output, "! Too few areas!\n");
    EXPECT_EQ(outcome.standard_error,
              plain_log(banner_and_identification()) +
                  "% Processing conference 0 - Main board\n\r");
  }
}

}  // namespace

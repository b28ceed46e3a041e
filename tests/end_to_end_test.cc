// The built program, run as a sysop would run it: on a terminal, with its
// standard output redirected, and as a scheduled job with no terminal.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  ops.push_back({OpKind::kForeground, 3, ""});
  ops.push_back(
      {OpKind::kText, 0, "\xFE File written successfully - DIR1\n\r"});
  ops.push_back({OpKind::kForeground, 3, ""});
  ops.push_back(
      {OpKind::kText, 0, "\xFE File written successfully - DIR1G\n\r"});
  ops.push_back({OpKind::kForeground, 9, ""});
  ops.push_back({OpKind::kText, 0, "\xF0 Fylox completed\n\r"});
  return merged(ops);
}

const std::string kRule(74, '\xC4');

// The board's reports for conference 1. The second DUP entry is titled too,
// but the first one takes all of that area's files.
const std::string kPlainReport =
    "  # \xBA                Title                \xBA  Files \xBA"
    "        Bytes \xBA    DLs\r\n" +
    kRule + "\r\n" +
    "  1 \xB3 Games and utilities                 \xB3     42 \xB3"
    "1.715.112.294 \xB3    126\r\n"
    "  2 \xB3 Misc                                \xB3     42 \xB3"
    "1.735.860.294 \xB3    126\r\n"
    "  3 \xB3 Tools                               \xB3     42 \xB3"
    "1.756.776.294 \xB3    126\r\n"
    "  4 \xB3 Duplicates                          \xB3     42 \xB3"
    "1.777.860.294 \xB3    126\r\n"
    "  5 \xB3 Duplicates                          \xB3      0 \xB3"
    "            0 \xB3      0\r\n" +
    kRule + "\r\n" +
    "Fylox v1.1 - Quillworks                   "
    "\xBA    168 \xBA"
    "6.985.609.176 \xBA    504\r\n ";

std::string ansi_row(const std::string& number, const std::string& title,
                     const std::string& files, const std::string& bytes,
                     const std::string& downloads) {
  return "\x1b[1;32m" + number + " \x1b[0m\xB3 \x1b[1;36m" + title +
         " \x1b[0m\xB3\x1b[1;31m" + files + " \x1b[0m\xB3\x1b[1;35m" + bytes +
         " \x1b[0m\xB3\x1b[1;34m" + downloads + "\r\n";
}

const std::string kAnsiReport =
    "  \x1b[0;32m# \x1b[1;30m\xBA                \x1b[0;36mTitle"
    "                \x1b[1;30m\xBA  \x1b[0;31mFiles \x1b[1;30m\xBA"
    "        \x1b[0;35mBytes \x1b[1;30m\xBA    \x1b[1;34mDLs\r\n"
    "\x1b[1;30m" +
    kRule + "\r\n" +
    ansi_row("  1", "Games and utilities                ", "     42",
             "1.715.112.294", "    126") +
    ansi_row("  2", "Misc                               ", "     42",
             "1.735.860.294", "    126") +
    ansi_row("  3", "Tools                              ", "     42",
             "1.756.776.294", "    126") +
    ansi_row("  4", "Duplicates                         ", "     42",
             "1.777.860.294", "    126") +
    ansi_row("  5", "Duplicates                         ", "      0",
             "            0", "      0") +
    "\x1b[1;30m" + kRule + "\r\n" +
    "\x1b[1;31mFylox v1.1 - Quillworks                   "
    "\x1b[1;30m\xBA\x1b[0;31m    168 "
    "\x1b[1;30m\xBA\x1b[0;35m6.985.609.176 "
    "\x1b[1;30m\xBA\x1b[0;34m    504\x1b[0m\r\n";

// Every name in `directory` but the board's own files.
std::vector<std::string> other_files(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(directory.c_str());
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "fylox" && name != "FYLOX.CFG" &&
        name != "FYLOX.ARE" && name != "CONF.DAT" && name != "FILES.DAT") {
      names.push_back(name);
    }
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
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
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  EXPECT_EQ(read_file(board.dir / "DIR1G"), kAnsiReport);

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
  // the program, and the reports are written in the current directory.
  const Board board;
  const TempDirectory elsewhere;
  write_file(elsewhere / "DIR1", "an older listing");
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, elsewhere.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(read_file(elsewhere / "DIR1"), kPlainReport);
  EXPECT_EQ(read_file(elsewhere / "DIR1G"), kAnsiReport);
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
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

namespace {

// What a failed report leaves: the message, "Exiting", status 1, the earlier
// reports as they were and no temporary file.
void expect_failed_report(const Board& board, const ChildOutcome& outcome,
                          const std::string& message) {
  EXPECT_EQ(outcome.exit_code, 1);
  const std::string log = outcome.standard_error;
  const std::string tail = cp437_log(message + "\xFE Exiting\n\r");
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_EQ(read_file(board.dir / "DIR1"), "old plain");
  EXPECT_EQ(read_file(board.dir / "DIR1G"), "old ansi");
  EXPECT_EQ(other_files(board.dir.path),
            (std::vector<std::string>{"DIR1", "DIR1G"}));
}

TEST(EndToEndTest, AReadOnlyReportIsRefusedAndKept) {
  const Board board;
  write_file(board.dir / "DIR1", "old plain");
  write_file(board.dir / "DIR1G", "old ansi");
  ::chmod((board.dir / "DIR1").c_str(), 0444);
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, board.dir.path);
  expect_failed_report(board, outcome, "? Error opening file - DIR1\n\r");
}

TEST(EndToEndTest, AFullDiskKeepsTheOldReports) {
  const Board board;
  write_file(board.dir / "DIR1", "old plain");
  write_file(board.dir / "DIR1G", "old ansi");
  // A file-size limit of 512 bytes, with the signal that would end the
  // program ignored, makes the write fail as on a full disk.
  const ChildOutcome outcome = run_detached(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec ./fylox 1"},
      board.dir.path);
  expect_failed_report(board, outcome, "? Error writing file - DIR1\n\r");
}

TEST(EndToEndTest, AFailureOnTheAnsiReportKeepsTheNewPlainOne) {
  const Board board;
  ::mkdir((board.dir / "DIR1G").c_str(), 0755);
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  const std::string tail = cp437_log(
      "\xFE File written successfully - DIR1\n\r"
      "? Error opening file - DIR1G\n\r\xFE Exiting\n\r");
  EXPECT_EQ(outcome.standard_error.substr(outcome.standard_error.size() -
                                          tail.size()),
            tail);
}

}  // namespace

namespace {

// The sample board is the same for the same seed, differs for another, and
// the program does its whole job on it.
TEST(EndToEndTest, TheSampleBoardIsReproducibleAndListsEveryConference) {
  const TempDirectory temp;
  const auto write_board = [&](const std::string& name, const char* seed) {
    const ChildOutcome outcome = run_detached(
        {FYLOX_BOARD_WRITER, temp / name, "--seed", seed, "--files", "3000"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  };
  write_board("a", "7");
  write_board("b", "7");
  write_board("c", "8");
  for (const char* file : {"CONF.DAT", "FILES.DAT", "FYLOX.ARE"}) {
    const std::string name = file;
    const std::string a = read_file(temp / ("a/" + name));
    EXPECT_EQ(a, read_file(temp / ("b/" + name))) << file;
    EXPECT_NE(a, read_file(temp / ("c/" + name))) << file;
  }
  EXPECT_EQ(read_file(temp / "a/FILES.DAT").size(), 3000u * 567u);

  write_file(temp / "a/fylox", read_file(kBinary));
  ::chmod((temp / "a/fylox").c_str(), 0755);
  for (const char* conference : {"0", "1", "2", "3", "4", "5"}) {
    const ChildOutcome outcome =
        run_detached({temp / "a/fylox", conference}, temp / "a");
    EXPECT_EQ(outcome.exit_code, 0) << conference << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error,
                         "# 3000/3000 files - 100% processed..."));
  }
}

}  // namespace

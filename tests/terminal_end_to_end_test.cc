// The built program on a terminal, as a sysop runs it from a shell: the
// screen it draws, its colours, standard output beside it, and the
// environment's say in it (standard error redirected, NO_COLOR, TERM=dumb).
// POSIX only: these need a pseudo-terminal and a shell.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/console_script.h"
#include "tests/e2e_board.h"
#include "tests/screen.h"

namespace {

// What the terminal shows, read back from the bytes it received.
Screen drawn_screen(const ChildOutcome& outcome) {
  Screen screen = make_screen(80, 25);
  terminal_model_feed(screen, outcome.terminal);
  EXPECT_EQ(screen.errors, "");
  return screen;
}

// A screen row without the blanks that fill it to its end.
std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Whether `bytes` hold an SGR sequence: ESC [, digits and semicolons, m.
bool has_colour_sequence(const std::string& bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'm') return true;
  }
  return false;
}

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

// The board-wide run on a terminal: the line above its last counts the
// reports, light blue when all were written, red when one was not.
TEST(EndToEndTest, OnATerminalTheBoardsCountStandsAboveItsLastLine) {
  const struct {
    const char* directory;  // a report made one, or null
    int exit_code;
    std::string before;  // the line above the count
    std::string count;
    int colour;
    std::string last;
  } cases[] = {
      {nullptr, 0, "■ File written successfully - DIR2G",
       "≡ 4 reports written for 2 conferences", 9, "≡ Fylox completed"},
      {"DIR2", 1, "  is a directory",
       "! 2 of 4 reports not written: DIR2 (is a directory)", 4, "■ Exiting"},
  };
  for (const auto& c : cases) {
    const Board board;
    if (c.directory != nullptr) {
      ASSERT_EQ(::mkdir((board.dir / c.directory).c_str(), 0755), 0);
    }
    const ChildOutcome outcome =
        run_on_terminal({board.program, "--all"}, 80, 25,
                        StandardOutput::kTerminal, board.dir.path);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    const Screen drawn = drawn_screen(outcome);
    // The last row drawn on.
    int last = 24;
    while (last > 0 && trimmed(screen_row_text(drawn, last)).empty()) --last;
    ASSERT_GT(last, 0);
    EXPECT_EQ(trimmed(screen_row_text(drawn, last)), c.last);
    EXPECT_EQ(trimmed(screen_row_text(drawn, last - 1)), c.count);
    EXPECT_EQ(screen_cell(drawn, last - 1, 0).foreground, c.colour);
    EXPECT_EQ(screen_cell(drawn, last - 1, 20).foreground, c.colour);
    EXPECT_EQ(trimmed(screen_row_text(drawn, last - 2)), c.before);
  }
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

// Testing a cron line by hand: typed at a terminal, `2>log` must fill the
// log, and the terminal shows nothing of the console.
TEST(EndToEndTest, AtATerminalStandardErrorToAFileIsTheLog) {
  const Board board;
  const ChildOutcome outcome =
      run_on_terminal({"/bin/sh", "-c", "exec \"$0\" 1 2>log", board.program},
                      80, 25, StandardOutput::kTerminal, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(date_marked(read_file(board.dir / "log")), run_log());
  EXPECT_EQ(outcome.terminal, "");
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
}

// The environment's two settings for a terminal: NO_COLOR draws the same
// screen without one colour sequence; TERM=dumb gets the log.
TEST(EndToEndTest, NoColorAndADumbTerminalAreHonoured) {
  const Board board;
  const ChildOutcome plain =
      run_on_terminal({"/usr/bin/env", "NO_COLOR=1", board.program, "1"}, 80,
                      25, StandardOutput::kTerminal, board.dir.path);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_FALSE(has_colour_sequence(plain.terminal));
  Screen meant = make_screen(80, 25);
  apply_to_screen(meant, whole_run_script());
  const Screen drawn = drawn_screen(plain);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(screen_row_text(drawn, row), screen_row_text(meant, row)) << row;
  }
  EXPECT_EQ(screen_cell(drawn, 6, 0).foreground, kDefaultColour);
  EXPECT_EQ(read_file(board.dir / "DIR1G"), kAnsiReport);

  const ChildOutcome dumb =
      run_on_terminal({"/usr/bin/env", "TERM=dumb", board.program, "1"}, 80, 25,
                      StandardOutput::kTerminal, board.dir.path);
  EXPECT_EQ(dumb.exit_code, 0);
  std::string log_on_terminal;  // the terminal driver adds a CR to each LF
  for (const char c : run_log()) {
    if (c == '\n') log_on_terminal += '\r';
    log_on_terminal += c;
  }
  EXPECT_EQ(date_marked(dumb.terminal), log_on_terminal);
}

// A sysop may link the program into the board's directory: the companion
// files are then the ones beside the link, not beside the program's file.
TEST(EndToEndTest, StartedThroughALinkItReadsTheCompanionsBesideTheLink) {
  const Board board;
  const TempDirectory elsewhere;
  const std::string real = elsewhere / "fylox";
  write_file(real, read_file(kBinary));
  ::chmod(real.c_str(), 0755);
  ASSERT_EQ(::unlink(board.program.c_str()), 0);
  ASSERT_EQ(::symlink(real.c_str(), board.program.c_str()), 0);
  for (const std::string& started : {board.program, std::string("./fylox")}) {
    const ChildOutcome outcome = run_detached({started, "1"}, board.dir.path);
    EXPECT_EQ(outcome.exit_code, 0) << started << outcome.standard_error;
    EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  }
}

}  // namespace

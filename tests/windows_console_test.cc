// The Windows build's console as a sysop sees it on a terminal: the program
// run under Wine on a pseudo-terminal, where Wine's console host draws what
// the program writes through the console interface, and the screen that
// leaves held cell by cell (glyph, foreground, background) and cursor to the
// screen the Linux build leaves on the same terminal for the same board and
// command.
//
// It needs the Windows program and Wine: FYLOX_WINDOWS_PROGRAM names
// fylox.exe, FYLOX_WINE the command that runs it (`make test-windows` sets
// both). Without them it is skipped; with either of them it runs or fails.
//
// What Wine's console host sends the terminal, and how it is compared:
//  - It draws its whole console first (every line erased, cursor homed),
//    hides the cursor around each update, places the cursor itself (CUP, or
//    CR LF and CUF after a scroll) after each move the program makes, and
//    redraws a line the program wrapped. The bytes are not compared: all of
//    them are fed to the terminal model, and the final screens are.
//  - The console starts in light grey on black (attribute 7), and Wine
//    shows that as the terminal's own default colours, as the Linux build's
//    screen starts. But after redrawing a wrapped line Wine resets the
//    terminal (SGR 0) and from then on sends no SGR 40 for black: cells
//    the program gives a black background show the terminal's default
//    background there. Both screens therefore compare with the terminal's
//    default colours taken as light grey on black. Every other colour is
//    compared as it stands, and every one the program uses comes through
//    as the SGR the Linux build sends: black, cyan, red, magenta, brown,
//    dark grey, light blue, yellow and white on black or light grey.
//  - The glyphs reach the terminal in the locale's character set: in the C
//    locale every one outside ASCII arrives as '?'. In a UTF-8 locale each
//    code page 437 glyph arrives as its code point, and the runs have one.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"
#include "tests/screen.h"

namespace {

struct WindowsSide {
  std::string program;  // fylox.exe
  std::string wine;     // found on PATH by env(1)
};

// False when the environment names neither.
bool windows_side(WindowsSide* side) {
  const char* program = std::getenv("FYLOX_WINDOWS_PROGRAM");
  const char* wine = std::getenv("FYLOX_WINE");
  if (program == nullptr && wine == nullptr) return false;
  side->program = program == nullptr ? "" : program;
  side->wine = wine == nullptr ? "" : wine;
  return true;
}

// The same environment for both builds: a colour xterm in a UTF-8 locale,
// NO_COLOR as the case says, and Wine without its debug channels.
std::vector<std::string> on_xterm(bool no_colour,
                                  std::vector<std::string> argv) {
  std::vector<std::string> command = {"/usr/bin/env",   "-u",
                                      "NO_COLOR",       "TERM=xterm",
                                      "LC_ALL=C.UTF-8", "WINEDEBUG=-all"};
  if (no_colour) command.push_back("NO_COLOR=1");
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// What the terminal shows, its default colours taken as the console's
// starting light grey on black.
Screen shown_screen(const std::string& bytes) {
  Screen screen = make_screen(80, 25);
  terminal_model_feed(screen, bytes);
  for (Cell& cell : screen.cells) {
    if (cell.foreground == kDefaultColour) cell.foreground = 7;
    if (cell.background == kDefaultColour) cell.background = 0;
  }
  return screen;
}

std::string screen_text(const Screen& screen) {
  std::string text;
  for (int row = 0; row < screen.height; ++row) {
    text += screen_row_text(screen, row) + "|\n";
  }
  return text;
}

// A board for the console's edges: `--all` scrolls the screen with names
// that run past the last column, and the last four stay in view: names that
// end in the last column or fill two lines, and that hold control bytes
// (BS, BEL, TAB, ESC, DEL), one a BS in the first column after a wrap.
void lay_out_edge_board(const std::string& directory) {
  const std::string fill(132, 'n');
  // "% Processing conference N - " takes 28 columns.
  const std::vector<std::string> names = {
      fill.substr(0, 60), fill.substr(0, 53),
      fill.substr(0, 52), fill,
      "ab\bc\ad",         fill.substr(0, 52) + "\bx\tq\x1b\x7f\x01",
  };
  BoardFiles files;
  for (const std::string& name : names) {
    files.conference_data += conference_record(name, {"AA", "BB"});
  }
  files.areas = "AA First area\r\nBB Second area\r\n";
  files.filebase = filebase_records(30, "AA") + filebase_records(20, "BB");
  const std::string program = lay_out_board(directory, files);
  write_file(program, read_file(kBinary));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// Wine may take many seconds to start its first program in a prefix.
constexpr int kWineQuietSeconds = 120;

struct Case {
  bool edge_board;  // else the end-to-end board
  bool no_colour;
  std::vector<std::string> arguments;
  int exit_code;      // both builds'
  std::string shown;  // a text on the screen, so that it is not blank
};

TEST(WindowsConsoleTest, UnderWineTheScreenIsTheLinuxScreen) {
  WindowsSide windows;
  if (!windows_side(&windows)) {
    GTEST_SKIP() << "FYLOX_WINDOWS_PROGRAM and FYLOX_WINE are not set";
  }
  ASSERT_FALSE(windows.program.empty()) << "FYLOX_WINDOWS_PROGRAM is not set";
  ASSERT_FALSE(windows.wine.empty()) << "FYLOX_WINE is not set";
  const std::string windows_program = read_file(windows.program);
  ASSERT_FALSE(windows_program.empty()) << windows.program;
  const Board board;
  const TempDirectory edge_board;
  lay_out_edge_board(edge_board.path);
  for (const std::string& directory : {board.dir.path, edge_board.path}) {
    write_file(directory + "/fylox.exe", windows_program);
  }

  // A first start without the terminal, so that whatever Wine says while it
  // sets up its prefix or starts its server stays off the screens compared.
  const ChildOutcome warm = run_detached_slow(
      on_xterm(false, {windows.wine, board.dir / "fylox.exe", "--version"}),
      board.dir.path, kWineQuietSeconds);
  ASSERT_EQ(warm.exit_code, 0) << warm.standard_error;

  const Case cases[] = {
      {false, false, {"1"}, 0, "≡ Fylox completed"},
      {false, false, {"--all"}, 0, "% Processing conference 2 - Other"},
      // Standard output on the same screen, mid-run and after the box.
      {false, false, {"0"}, 1, "! Too few areas!"},
      {false, false, {}, 1, "FYLOX <confnumber>"},
      {false, true, {"1"}, 0, "≡ Fylox completed"},
      {true, false, {"--all"}, 0, "% Processing conference 4 - acd"},
  };
  for (const Case& c : cases) {
    std::string label = c.edge_board ? "edge board:" : "board:";
    if (c.no_colour) label += " NO_COLOR=1";
    for (const std::string& a : c.arguments) label += " " + a;
    SCOPED_TRACE(label);
    const std::string directory =
        c.edge_board ? edge_board.path : board.dir.path;
    const TempDirectory linux_reports, windows_reports;

    std::vector<std::string> linux_command = {directory + "/fylox"};
    linux_command.insert(linux_command.end(), c.arguments.begin(),
                         c.arguments.end());
    const ChildOutcome linux_run =
        run_on_terminal(on_xterm(c.no_colour, linux_command), 80, 25,
                        StandardOutput::kTerminal, linux_reports.path);

    std::vector<std::string> windows_command = {windows.wine,
                                                directory + "/fylox.exe"};
    windows_command.insert(windows_command.end(), c.arguments.begin(),
                           c.arguments.end());
    const ChildOutcome windows_run = run_on_terminal(
        on_xterm(c.no_colour, windows_command), 80, 25,
        StandardOutput::kTerminal, windows_reports.path, kWineQuietSeconds);

    EXPECT_EQ(linux_run.exit_code, c.exit_code);
    EXPECT_EQ(windows_run.exit_code, c.exit_code);
    const Screen linux_screen = shown_screen(linux_run.terminal);
    const Screen windows_screen = shown_screen(windows_run.terminal);
    EXPECT_EQ(linux_screen.errors, "");
    EXPECT_EQ(windows_screen.errors, "");
    EXPECT_TRUE(contains(screen_text(linux_screen), c.shown))
        << screen_text(linux_screen);
    EXPECT_EQ(screen_difference(linux_screen, windows_screen), "")
        << "Linux:\n"
        << screen_text(linux_screen) << "Windows:\n"
        << screen_text(windows_screen);

    // The same run: the same reports, byte for byte.
    const std::vector<std::string> names = file_names_in(linux_reports.path);
    EXPECT_EQ(file_names_in(windows_reports.path), names);
    for (const std::string& name : names) {
      EXPECT_EQ(read_file(windows_reports / name),
                read_file(linux_reports / name))
          << name;
    }
  }
}

// Ctrl-C typed on the terminal reaches the Windows build as the console's
// Ctrl-C: its console ends with the red line that says so, on a row of its
// own under the scan's counter, which stays, and the old reports stay.
TEST(WindowsConsoleTest, UnderWineCtrlCEndsTheConsoleWithItsLine) {
  WindowsSide windows;
  if (!windows_side(&windows)) {
    GTEST_SKIP() << "FYLOX_WINDOWS_PROGRAM and FYLOX_WINE are not set";
  }
  ASSERT_FALSE(windows.program.empty()) << "FYLOX_WINDOWS_PROGRAM is not set";
  ASSERT_FALSE(windows.wine.empty()) << "FYLOX_WINE is not set";
  const TempDirectory board;
  BoardFiles files;
  files.conference_data = conference_record("Main", {"AA", "BB"});
  files.areas = "AA First area\r\nBB Second area\r\n";
  // Long enough a scan to be in its middle when the key comes.
  files.filebase = filebase_records(300000, "AA");
  lay_out_board(board.path, files);
  write_file(board / "fylox.exe", read_file(windows.program));
  write_file(board / "DIR0", "old plain");
  write_file(board / "DIR0G", "old ansi");
  const ChildOutcome warm = run_detached_slow(
      on_xterm(false, {windows.wine, board / "fylox.exe", "--version"}),
      board.path, kWineQuietSeconds);
  ASSERT_EQ(warm.exit_code, 0) << warm.standard_error;

  // With a log file too: the handler ends it with the same line.
  RunningChild child = start_on_terminal(
      on_xterm(false,
               {windows.wine, board / "fylox.exe", "0", "--log", "fylox.log"}),
      board.path);
  ASSERT_TRUE(read_console_until(child, "processed..."));
  ASSERT_EQ(::write(child.console, "\x03", 1), 1);
  const ChildOutcome outcome = finish(child);

  const Screen screen = shown_screen(outcome.terminal);
  EXPECT_EQ(screen.errors, "");
  int found = -1;
  for (int row = 0; row < screen.height; ++row) {
    if (contains(screen_row_text(screen, row), "Interrupted")) {
      EXPECT_EQ(found, -1) << "a second line:\n" << screen_text(screen);
      found = row;
    }
  }
  ASSERT_GE(found, 1) << screen_text(screen);
  EXPECT_EQ(screen_row_text(screen, found),
            "! Interrupted by SIGINT" + std::string(57, ' '));
  EXPECT_EQ(screen_cell(screen, found, 0).foreground, 4);
  // The counter's row stays above it. A terminal that echoes the key as
  // "^C" may have drawn that over the row's first two columns, so the row
  // is known by its text.
  const std::string counter = screen_row_text(screen, found - 1);
  EXPECT_TRUE(contains(counter, "/300000 files - ") &&
              contains(counter, "% processed..."))
      << screen_text(screen);
  EXPECT_EQ(read_file(board / "DIR0"), "old plain");
  EXPECT_EQ(read_file(board / "DIR0G"), "old ansi");
  const std::string log = read_file(board / "fylox.log");
  EXPECT_EQ(log.rfind("── ", 0), 0u) << log;
  EXPECT_TRUE(contains(log, " ── fylox 0 --log fylox.log\n")) << log;
  const std::string last = "\n! Interrupted by SIGINT\n";
  EXPECT_TRUE(log.size() >= last.size() &&
              log.compare(log.size() - last.size(), last.size(), last) == 0)
      << log;
}

}  // namespace

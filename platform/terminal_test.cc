#include "platform/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "platform/interrupt.h"
#include "platform/posix/terminal-posix.h"
#include "platform/standard_output.h"
#include "tests/child_process.h"
#include "tests/screen.h"

namespace {

// What the child on the terminal writes; set before each fork.
std::string g_text;

void clear_and_write(int fd) {
  terminal_open_descriptor(fd, TerminalMode::kScreen);
  terminal_clear();
  terminal_write(g_text.data(), g_text.size());
}

// The same text drawn by the real terminal path and by the console model
// must give the same screen. This is what keeps LF in its column through a
// terminal driver that turns LF into CR LF, and the wrap after the last
// column immediate.
TEST(TerminalTest, ShowsTextWithTheConsoleSemantics) {
  const std::string eighty(80, 'x');
  const struct {
    const char* name;
    std::string text;
    int columns;
  } cases[] = {
      {"LF keeps the column", "ab\ncd\n\n\ref", 80},
      {"wrap after the last column", eighty + "y", 80},
      {"last column then line end", eighty + "\n\rz", 80},
      {"last column then CR", eighty + "\rz", 80},
      {"narrow terminal", std::string(40, 'w') + "\rv", 40},
      {"BS stops at the first column", "abc\b\bX\r\b\bY", 80},
      {"bell shows nothing", "a\ab", 80},
      {"control bytes as glyphs", std::string("\t\x01\x1b\x7f\x0c\0!", 7), 80},
      {"code page 437 glyphs", "\xDB\xDC\xDF\xC4\xB3\xBA\xF0\xFE", 80},
      {"scrolls at the bottom",
       [] {
         std::string t;
         for (int i = 0; i < 30; ++i) t += "line " + std::to_string(i) + "\n\r";
         return t;
       }(),
       80},
  };
  for (const auto& c : cases) {
    g_text = c.text;
    const ChildOutcome outcome =
        run_function_on_terminal(clear_and_write, c.columns, 25);
    ASSERT_EQ(outcome.exit_code, 0) << c.name;
    EXPECT_EQ(outcome.terminal.find('\n'), std::string::npos)
        << c.name << ": a raw LF would reach the terminal driver";

    Screen drawn = make_screen(c.columns, 25);
    terminal_model_feed(drawn, outcome.terminal);
    EXPECT_EQ(drawn.errors, "") << c.name;
    Screen meant = make_screen(c.columns, 25);
    console_model_clear(meant);
    console_model_write(meant, c.text);
    EXPECT_EQ(screen_difference(meant, drawn), "") << c.name;
  }
}

TEST(TerminalTest, ColoursAreSgrFromPcColourNumbers) {
  const auto body = [](int fd) {
    terminal_open_descriptor(fd, TerminalMode::kScreen);
    for (int c = 0; c < 16; ++c) terminal_set_foreground(c);
    for (int c = 0; c < 8; ++c) terminal_set_background(c);
  };
  const ChildOutcome outcome = run_function_on_terminal(body);
  EXPECT_EQ(outcome.terminal,
            "\x1b[0m"
            "\x1b[30m\x1b[34m\x1b[32m\x1b[36m\x1b[31m\x1b[35m\x1b[33m\x1b[37m"
            "\x1b[90m\x1b[94m\x1b[92m\x1b[96m\x1b[91m\x1b[95m\x1b[93m\x1b[97m"
            "\x1b[40m\x1b[44m\x1b[42m\x1b[46m\x1b[41m\x1b[45m\x1b[43m\x1b[47m"
            "\x1b[0m");
}

TEST(TerminalTest, ClearUsesTheCurrentColours) {
  const auto body = [](int fd) {
    terminal_open_descriptor(fd, TerminalMode::kScreen);
    terminal_set_foreground(14);
    terminal_set_background(1);
    terminal_clear();
  };
  const ChildOutcome outcome = run_function_on_terminal(body);
  Screen drawn = make_screen();
  terminal_model_feed(
      drawn, outcome.terminal.substr(0, outcome.terminal.rfind("\x1b[0m")));
  Screen meant = make_screen();
  console_model_set_foreground(meant, 14);
  console_model_set_background(meant, 1);
  console_model_clear(meant);
  EXPECT_EQ(screen_difference(meant, drawn), "");
}

// The cursor's column is tracked through text that standard output puts on
// the same terminal; otherwise the wrap after the last column would be sent
// in the wrong place.
TEST(TerminalTest, StandardOutputOnTheSameTerminalKeepsTheColumn) {
  const auto body = [](int fd) {
    ::dup2(fd, STDOUT_FILENO);
    terminal_open_descriptor(fd, TerminalMode::kScreen);
    terminal_clear();
    terminal_write("abc", 3);
    standard_output_write("de\n");
    const std::string row(80, 'x');
    terminal_write(row.data(), row.size());
    terminal_write("\rZ", 2);
  };
  const ChildOutcome outcome = run_function_on_terminal(body);
  Screen drawn = make_screen();
  terminal_model_feed(drawn, outcome.terminal);
  Screen meant = make_screen();
  console_model_clear(meant);
  console_model_write(meant, "abc");
  console_model_standard_output(meant, "de\n");
  console_model_write(meant, std::string(80, 'x') + "\rZ");
  EXPECT_EQ(screen_difference(meant, drawn), "");
}

// Colours are handed back to the terminal however the program ends.
TEST(TerminalTest, ResetsTheTerminalOnEveryWayOut) {
  const auto leave_red = [](int fd) {
    terminal_open_descriptor(fd, TerminalMode::kScreen);
    terminal_set_foreground(4);
  };
  const ChildOutcome by_exit = run_function_on_terminal(leave_red);
  EXPECT_EQ(by_exit.exit_code, 0);
  EXPECT_EQ(by_exit.terminal, "\x1b[0m\x1b[31m\x1b[0m");

  static int s_signal;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    s_signal = sig;
    const auto killed = [](int fd) {
      interrupt_handlers_install();
      terminal_open_descriptor(fd, TerminalMode::kScreen);
      terminal_set_foreground(4);
      ::kill(::getpid(), s_signal);
      terminal_write("not reached", 11);
    };
    const ChildOutcome outcome = run_function_on_terminal(killed);
    EXPECT_EQ(outcome.signal_number, sig) << "the signal still ends it";
    EXPECT_EQ(outcome.terminal, "\x1b[0m\x1b[31m\x1b[0m") << "signal " << sig;
  }
}

TEST(TerminalTest, AnIgnoredHangupStaysIgnored) {
  const auto body = [](int fd) {
    ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    interrupt_handlers_install();
    terminal_open_descriptor(fd, TerminalMode::kScreen);
    ::kill(::getpid(), SIGHUP);
    terminal_write("alive", 5);
  };
  const ChildOutcome outcome = run_function_on_terminal(body);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_NE(outcome.terminal.find("alive"), std::string::npos);
}

// A log keeps lines: glyphs in UTF-8, no colours or clearing, no BEL or BS,
// no progress texts, and each message one line ending in LF.
TEST(TerminalTest, WithoutTerminalTheTextIsALogOfLines) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  terminal_open_descriptor(pipe_fds[1], TerminalMode::kLog);
  terminal_clear();
  terminal_set_foreground(12);
  terminal_set_background(7);
  const char text[] = "\xF0 ok\t\x01\n\r\a\b\xDB\n\r\n\r#    0/ 300\r";
  terminal_write(text, sizeof text - 1);
  terminal_write_progress("#  100/ 300\r", 12);
  const char more[] = "# 300/ 300\n\r\rend\r";
  terminal_write(more, sizeof more - 1);
  terminal_close();
  terminal_open_descriptor(-1, TerminalMode::kLog);  // nothing more to the pipe
  ::close(pipe_fds[1]);
  char buffer[256];
  const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::close(pipe_fds[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
            "≡ ok○☺\n█\n\n#    0/ 300\n# 300/ 300\n\nend\n");
}

// NO_COLOR keeps the drawing, and not one colour sequence is sent: not
// even the resets at the start and the end.
TEST(TerminalTest, WithoutColourNothingButTheDrawingIsSent) {
  const auto body = [](int fd) {
    terminal_open_descriptor(fd, TerminalMode::kScreenWithoutColour);
    terminal_set_foreground(4);
    terminal_set_background(1);
    terminal_clear();
    terminal_write("a\nb", 3);
    terminal_write_progress("\r# 1", 4);
  };
  const ChildOutcome outcome = run_function_on_terminal(body);
  EXPECT_EQ(outcome.terminal,
            "\x1b[2J\x1b[Ha\x1b"
            "Db\r# 1");
}

// Output is gathered while no line ends; a line end, an explicit flush and
// the close each hand over everything at once, in order.
TEST(TerminalTest, GatheredOutputArrivesWholeAtALineEndOrFlush) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  const auto drain = [&] {
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  };
  std::string counter;
  for (int i = 0; i < 200; ++i) counter += "# " + std::to_string(i) + "\r";

  // A screen gathers; a pipe stands in for it here.
  terminal_open_descriptor(pipe_fds[1], TerminalMode::kScreen);
  EXPECT_EQ(drain(), "\x1b[0m");
  for (int i = 0; i < 200; ++i) {
    const std::string line = "# " + std::to_string(i) + "\r";
    terminal_write(line.data(), line.size());
  }
  terminal_write("done\n\r", 6);
  EXPECT_EQ(drain(), counter +
                         "done\x1b"
                         "D\r");

  for (int i = 0; i < 200; ++i) {
    const std::string line = "# " + std::to_string(i) + "\r";
    terminal_write(line.data(), line.size());
  }
  terminal_flush();
  EXPECT_EQ(drain(), counter);

  terminal_write("last\r", 5);
  terminal_close();
  EXPECT_EQ(drain(), "last\r");
  terminal_open_descriptor(-1, TerminalMode::kLog);
  ::close(pipe_fds[1]);
  ::close(pipe_fds[0]);
}

// The line that ends a console interrupted from outside stands on a line
// (a row) of its own after whatever was handed over or gathered: a log's
// open line is ended first; on a screen a row with text on it, the
// progress counter's included, is left as it stands for the next one, and
// a row begun by a line end is used. Red on a screen, before the reset;
// plain without colour.
TEST(TerminalTest, TheInterruptLineStandsOnALineOfItsOwn) {
  terminal_set_interrupt_line(4, "! Interrupted by %s\n\r");
  const std::string red_line =
      "\x1b[31m! Interrupted by SIGTERM\x1b"
      "D\r\x1b[0m";
  const struct {
    const char* name;
    TerminalMode mode;
    const char* before;
    bool data;
    int colour;  // set after the text, or -1
    std::string sent;
  } cases[] = {
      {"empty log", TerminalMode::kLog, "", false, -1,
       "! Interrupted by SIGTERM\n"},
      {"log after a line", TerminalMode::kLog, "line\n\r", false, -1,
       "line\n! Interrupted by SIGTERM\n"},
      {"log in a line", TerminalMode::kLog, "% Processing - ", false, -1,
       "% Processing - \n! Interrupted by SIGTERM\n"},
      {"log after data", TerminalMode::kLog, "a\nb\n", true, -1,
       "a◙b◙\n! Interrupted by SIGTERM\n"},
      {"screen after a line", TerminalMode::kScreen, "done\n\r", false, -1,
       "\x1b[0mdone\x1b"
       "D\r" +
           red_line},
      {"screen after a colour", TerminalMode::kScreen, "done\n\r", false, 5,
       "\x1b[0mdone\x1b"
       "D\r\x1b[35m" +
           red_line},
      {"screen after a counter", TerminalMode::kScreen, "# 1\r", false, -1,
       "\x1b[0m# 1\r\x1b"
       "D\r" +
           red_line},
      {"screen after LF alone", TerminalMode::kScreen, "done\n", false, -1,
       "\x1b[0mdone\x1b"
       "D\r" +
           red_line},
      {"screen in a row", TerminalMode::kScreen, "abc", false, -1,
       "\x1b[0mabc\x1b"
       "D\r" +
           red_line},
      {"no colour after a counter", TerminalMode::kScreenWithoutColour, "# 1\r",
       false, -1,
       "# 1\r\x1b"
       "D\r! Interrupted by SIGTERM\x1b"
       "D\r"},
  };
  for (const auto& c : cases) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    terminal_open_descriptor(pipe_fds[1], c.mode);
    if (c.data) {
      terminal_write_data(c.before, std::strlen(c.before));
    } else {
      terminal_write(c.before, std::strlen(c.before));
    }
    if (c.colour >= 0) terminal_set_foreground(c.colour);
    terminal_on_interrupt("SIGTERM");
    terminal_open_descriptor(-1, TerminalMode::kLog);
    ::close(pipe_fds[1]);
    std::string sent;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      sent.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    EXPECT_EQ(sent, c.sent) << c.name;
  }
  // Later tests' children draw no such line.
  terminal_set_interrupt_line(0, "");
}

}  // namespace

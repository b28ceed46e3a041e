// The built program, run as a sysop would run it: on a terminal, with its
// standard output redirected, and as a scheduled job with no terminal.

#include <string>
#include <vector>

#include "gtest/gtest.h"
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

TEST(EndToEndTest, OnATerminalOneArgumentDrawsBannerAndIdentification) {
  const ChildOutcome outcome =
      run_on_terminal(command({"12abc"}), 80, 25, StandardOutput::kTerminal);
  EXPECT_EQ(outcome.exit_code, 1);  // no reports are written yet

  Screen meant = make_screen(80, 25);
  apply_to_screen(meant, banner_and_identification());
  const Screen drawn = drawn_screen(outcome);
  EXPECT_EQ(screen_difference(meant, drawn), "");
  EXPECT_EQ(screen_row_text(drawn, 6).substr(0, 14), "≡ Fylox v1.1");
  EXPECT_EQ(screen_cell(drawn, 6, 0).foreground, 9);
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

  const ChildOutcome outcome = run_detached(command({"-3"}));
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error, plain_log(banner_and_identification()));
  EXPECT_FALSE(contains(outcome.standard_error, "\x1b"));
}

}  // namespace

#include "app/command_line.h"

#include <string>

#include "console/console.h"
#include "gtest/gtest.h"
#include "input/input_files.h"
#include "platform/file.h"
#include "platform/program_path.h"
#include "tests/console_script.h"
#include "tests/output_capture.h"

namespace {

TEST(ParseConferenceNumberTest, ReadsLikeAtoiKeepingSixteenBits) {
  const struct {
    const char* text;
    int16_t number;
  } cases[] = {
      {"12", 12},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-3", -3},
      {"+5", 5},
      {" 7", 7},
      {"\t\n 8", 8},
      {"+-5", 0},
      {"- 5", 0},
      {"70000", 4464},
      {"32767", 32767},
      {"32768", -32768},
      {"-32769", 32767},
      {"65535", -1},
      // Past 32 bits the accumulator wraps: 4294967297 is 2^32 + 1.
      {"4294967297", 1},
      {"99999999999", static_cast<int16_t>(99999999999LL & 0xFFFF)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_conference_number(c.text), c.number)
        << '"' << c.text << '"';
  }
}

// Runs `run` with standard output sent to a file, and the console recorded.
struct RunResult {
  int status;
  std::vector<ConsoleOp> console;
  std::string standard_output;
};

RunResult run_captured(std::vector<const char*> argv) {
  OutputCapture output;
  recorder_attach();
  RunResult result;
  result.status = run(static_cast<int>(argv.size()), argv.data());
  result.console = recorder_take();
  console_attach(nullptr);
  result.standard_output = output.take();
  return result;
}

TEST(RunTest, WrongArgumentCountShowsBannerAndUsageOnly) {
  const std::vector<std::vector<const char*>> command_lines = {
      {"fylox"},
      {"fylox", "1", "2"},
  };
  for (const auto& argv : command_lines) {
    const RunResult result = run_captured(argv);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, banner_script()) << describe(result.console);
    EXPECT_EQ(result.standard_output, kUsageText);
  }
}

TEST(RunTest, HelpAndVersionAnswerOnStandardOutputOnly) {
  const RunResult version = run_captured({"fylox", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.standard_output, "Fylox v1.1\n");
  EXPECT_EQ(version.console, std::vector<ConsoleOp>{});

  // The help names every command line and the exit statuses, and calls
  // nothing invalid.
  const RunResult help = run_captured({"fylox", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console, std::vector<ConsoleOp>{});
  for (const char* part :
       {"fylox <confnumber>", "fylox --check [<confnumber>]", "fylox --help",
        "fylox --version", "FYLOX.CFG", "current directory", "Exit status",
        "  0  ", "  1  "}) {
    EXPECT_NE(help.standard_output.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(help.standard_output.find("Invalid"), std::string::npos);

  // The short forms answer alike.
  EXPECT_EQ(run_captured({"fylox", "-h"}).standard_output,
            help.standard_output);
  EXPECT_EQ(run_captured({"fylox", "-?"}).standard_output,
            help.standard_output);
#if defined(_WIN32)
  EXPECT_EQ(run_captured({"fylox", "/?"}).standard_output,
            help.standard_output);
#endif
  EXPECT_EQ(run_captured({"fylox", "-V"}).standard_output, "Fylox v1.1\n");

  // Beside another argument "--help" is one of two.
  const RunResult two = run_captured({"fylox", "--help", "1"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.standard_output, kUsageText);
  EXPECT_EQ(two.console, banner_script());
}

// The companion files of this test program do not exist, so a run stops
// when it opens its inputs.
TEST(RunTest, OneArgumentShowsTheIdentificationLineThenOpensTheInputs) {
  const RunResult result = run_captured({"fylox", "7"});
  char own[kPathCapacity];
  ASSERT_TRUE(program_path(own, sizeof own, "fylox"));
  std::vector<ConsoleOp> expected = banner_script();
  for (const ConsoleOp& op : identification_script()) expected.push_back(op);
  expected.push_back({OpKind::kForeground, 4, ""});
  char configuration[kPathCapacity];
  ASSERT_TRUE(companion_path(own, "CFG", configuration, sizeof configuration));
  expected.push_back({OpKind::kText, 0,
                      "? Error opening file - " + std::string(configuration) +
                          "\n\r  no such file\n\r"});
  expected.push_back({OpKind::kForeground, 4, ""});
  expected.push_back({OpKind::kText, 0, "\xFE Exiting\n\r"});
  EXPECT_EQ(result.console, merged(expected)) << describe(result.console);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.status, 1);
}

// A mistyped option is refused before anything is drawn or written, so it
// can never be taken for conference 0; what does not read as an option
// keeps the number's conversion.
TEST(RunTest, AnUnknownOptionIsRefusedBeforeAnythingElse) {
  for (const char* option :
       {"--chek", "--check=1", "-v", "-x", "--", "--all1", "-h2"}) {
    for (const std::vector<const char*>& argv :
         {std::vector<const char*>{"fylox", option},
          std::vector<const char*>{"fylox", "1", option}}) {
      const RunResult result = run_captured(argv);
      EXPECT_EQ(result.status, 1) << option;
      EXPECT_EQ(result.console, std::vector<ConsoleOp>{}) << option;
      EXPECT_EQ(result.standard_output, "") << option;
    }
  }
  // A negative number, a leading blank and a word are conference numbers.
  for (const char* number : {"-3", " -h", "help", "abc"}) {
    const RunResult result = run_captured({"fylox", number});
    ASSERT_FALSE(result.console.empty()) << number;
    EXPECT_EQ(result.console.front(), (ConsoleOp{OpKind::kClear, 0, ""}))
        << number;
  }
}

}  // namespace

#include "app/run_sequence.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/console.h"
#include "gtest/gtest.h"
#include "tests/console_script.h"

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
  std::fflush(stdout);
  std::FILE* capture = std::tmpfile();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(capture), STDOUT_FILENO);
  recorder_attach();
  RunResult result;
  result.status = run(static_cast<int>(argv.size()), argv.data());
  result.console = recorder_take();
  console_attach(nullptr);
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::rewind(capture);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0) {
    result.standard_output.append(buffer, n);
  }
  std::fclose(capture);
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

TEST(RunTest, OneArgumentShowsTheIdentificationLine) {
  const RunResult result = run_captured({"fylox", "7"});
  std::vector<ConsoleOp> expected = banner_script();
  for (const ConsoleOp& op : identification_script()) expected.push_back(op);
  EXPECT_EQ(result.console, merged(expected)) << describe(result.console);
  EXPECT_EQ(result.standard_output, "");
  // No stage writes reports yet, and a run without reports fails.
  EXPECT_EQ(result.status, 1);
}

}  // namespace

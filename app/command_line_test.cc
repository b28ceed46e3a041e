/*
 * Exercises the command line from outside, through the number parser and the whole of `run`. The
 * parser is called directly, while every other test passes an argument list to `run_captured`,
 * which gathers the exit status, the console operations and the standard output into one result.
 * Those results are compared with whole expected texts and scripts, so an extra line or a stray
 * drawing fails a test as surely as a missing one. The output captures and the console recorder
 * replace process-wide state, so each must be in place before `run` is called and be taken back
 * after it.
 */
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

TEST(ParseConferenceNumberTest, TakesOnlyADecimalIntegerInSixteenBits) {
  const struct {
    const char* text;
    int16_t number;
  } numbers[] = {
      {"12", 12},       {"-3", -3},         {"+5", 5},
      {"0", 0},         {"-0", 0},          {"007", 7},
      {"32767", 32767}, {"-32768", -32768}, {"0000000000032767", 32767},
  };
  for (const auto& c : numbers) {
    // A start value that no row expects: a parser that returned true without storing anything
    // would still fail here, which a start value of 0 would hide for "0" and "-0".
    int16_t number = 1234;
    EXPECT_TRUE(parse_conference_number(c.text, &number)) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
  // Each of these once named some conference (12, 0, 4464, ...).
  for (const char* text : {"",
                           "+",
                           "-",
                           "12abc",
                           "abc",
                           " 7",
                           "7 ",
                           "\t8",
                           "+-5",
                           "- 5",
                           "1.5",
                           "1e3",
                           "0x10",
                           "32768",
                           "-32769",
                           "70000",
                           "65535",
                           "4294967297",
                           "99999999999999999999",
                           "\xE2\x80\x94"
                           "all",
                           "/?"}) {
    // On refusal the caller's number must stay as it was. "32768" is held in full and fails only
    // the final range check, while "4294967297", which would wrap to 1 in 32 bits, reaches 42949
    // at its fifth digit, is cut to 32769 and stays there to the end.
    int16_t number = 1234;
    EXPECT_FALSE(parse_conference_number(text, &number)) << '"' << text << '"';
    EXPECT_EQ(number, 1234) << text;
  }
}

// Runs `run` with standard output sent to a file, and the console recorded.
struct RunResult {
  int status;
  std::vector<ConsoleOp> console;
  std::string standard_output;
};

// The list holds the program's name first and has no null after its last element: `run` goes by
// the count alone and never reads `argv[argc]`.
RunResult run_captured(std::vector<const char*> argv) {
  OutputCapture output;
  recorder_attach();
  RunResult result;
  result.status = run(static_cast<int>(argv.size()), argv.data());
  // The recording is taken before the console is detached, and the standard output last, once
  // nothing more can be written to it by this run.
  result.console = recorder_take();
  console_attach(nullptr);
  result.standard_output = output.take();
  return result;
}

// No argument and two arguments take the same path: neither command line begins with a mode, so
// both reach the conference run, which wants exactly one argument. The banner goes to the console
// and the usage text to standard output, hence the two separate checks.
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
  // Status 0 also shows that the text was written: `run` turns a failed standard output into 1
  // even when the mode itself returned 0.
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console, std::vector<ConsoleOp>{});
  for (const char* part :
       {"fylox <confnumber>", "fylox --check [<confnumber>]", "fylox --help",
        "fylox --version", "FYLOX.CFG", "current directory", "-32768 to 32767",
        "fylox --check && fylox --all", "Exit status", "  0  ", "  1  "}) {
    EXPECT_NE(help.standard_output.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(help.standard_output.find("Invalid"), std::string::npos);

  // The short forms answer alike.
  EXPECT_EQ(run_captured({"fylox", "-h"}).standard_output,
            help.standard_output);
  EXPECT_EQ(run_captured({"fylox", "-?"}).standard_output,
            help.standard_output);
#if defined(_WIN32)
  // Elsewhere "/?" is in no table and does not begin with "-", so it is taken for a conference
  // number and refused as one.
  EXPECT_EQ(run_captured({"fylox", "/?"}).standard_output,
            help.standard_output);
#endif
  EXPECT_EQ(run_captured({"fylox", "-V"}).standard_output, "Fylox v1.1\n");
}

// The companion files of this test program do not exist, so a run stops
// when it opens its inputs.
TEST(RunTest, OneArgumentShowsTheIdentificationLineThenOpensTheInputs) {
  // "-7" has a digit after its sign, so it does not read as an option and goes on to the number
  // parser, which accepts it.
  const RunResult result = run_captured({"fylox", "-7"});
  char own[kPathCapacity];
  // Asked with the same name as `argv[0]` above, so that the configuration path built from it
  // below is the one the run reports.
  ASSERT_TRUE(program_path(own, sizeof own, "fylox"));
  std::vector<ConsoleOp> expected = banner_script();
  for (const ConsoleOp& op : identification_script()) expected.push_back(op);
  expected.push_back({OpKind::kForeground, 4, ""});
  char configuration[kPathCapacity];
  ASSERT_TRUE(companion_path(own, "CFG", configuration, sizeof configuration));
  expected.push_back({OpKind::kText, 0,
                      "? Error opening file - " + std::string(configuration) +
                          "\n\r  no such file\n\r  name the board's "
                          "configuration with --config FILE (see 'fylox "
                          "--help')\n\r"});
  expected.push_back({OpKind::kForeground, 4, ""});
  expected.push_back({OpKind::kText, 0, "\xFE Exiting\n\r"});
  EXPECT_EQ(result.console, merged(expected)) << describe(result.console);
  // With exactly one argument the usage text is not shown, and the failure to open the
  // configuration is reported on the console.
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.status, 1);
}

// A mistyped option, a mode given too much, or a text that is not a
// conference number is refused on standard error before anything is drawn
// or written, so that it can never be taken for some conference. The
// checks go in this order: --config, unknown options, the mode's count,
// the number.
TEST(RunTest, ACommandLineItCannotTakeIsRefusedBeforeAnythingElse) {
  // These three build the entire expected line, newline included, because standard error is
  // compared for equality.
  const auto unknown = [](const std::string& option) {
    return "fylox: unknown option '" + option + "'; see 'fylox --help'\n";
  };
  const auto not_a_number = [](const std::string& text) {
    return "fylox: '" + text + "' is not a conference number; see 'fylox " +
           "--help'\n";
  };
  const auto problem = [](const std::string& text) {
    return "fylox: " + text + "; see 'fylox --help'\n";
  };
  // Rows with two mistakes pin the order of the checks. In "--chek --config a" the misplaced
  // --config is reported, not the unknown option. In "--check abc def" two arguments follow a mode
  // that takes one, so the count is refused before "abc" is parsed. In "--log=-x abc" the name
  // after "=" is passed over as no option, leaving "abc" to be refused as a number.
  const struct {
    std::vector<const char*> argv;
    std::string standard_error;
  } cases[] = {
      {{"fylox", "--config", "a", "--config", "b", "1"},
       problem("--config given twice")},
      {{"fylox", "--config=a", "1", "--config=b"},
       problem("--config given twice")},
      {{"fylox", "1", "--config", "a"}, problem("--config must come first")},
      {{"fylox", "--chek", "--config", "a"},
       problem("--config must come first")},
      {{"fylox", "--all", "--chek"}, unknown("--chek")},
      {{"fylox", "--help", "1"}, problem("--help takes no other argument")},
      {{"fylox", "-h", "x"}, problem("-h takes no other argument")},
      {{"fylox", "-?", "x"}, problem("-? takes no other argument")},
      {{"fylox", "-V", "-V"}, problem("-V takes no other argument")},
      {{"fylox", "--version", "--all"},
       problem("--version takes no other argument")},
      {{"fylox", "--all", "3"}, problem("--all takes no other argument")},
      {{"fylox", "--check", "1", "2"},
       problem("--check takes one conference number or none")},
      {{"fylox", "--check", "abc", "def"},
       problem("--check takes one conference number or none")},
      {{"fylox", "--chek"}, unknown("--chek")},
      {{"fylox", "--check=1"}, unknown("--check=1")},
      {{"fylox", "-x"}, unknown("-x")},
      {{"fylox", "--"}, unknown("--")},
      {{"fylox", "-h2"}, unknown("-h2")},
      {{"fylox", "1", "--all1"}, unknown("--all1")},
      {{"fylox", "--check", "--chek"}, unknown("--chek")},
      {{"fylox", "abc"}, not_a_number("abc")},
      {{"fylox", "help"}, not_a_number("help")},
      {{"fylox", "-"}, not_a_number("-")},
      {{"fylox", " -h"}, not_a_number(" -h")},
      {{"fylox", "12abc"}, not_a_number("12abc")},
      {{"fylox", "70000"}, not_a_number("70000")},
      {{"fylox", "--check", "abc"}, not_a_number("abc")},
      {{"fylox", "--check", "-32769"}, not_a_number("-32769")},
      // --log: once, with a name, and only where a run keeps a log; its
      // name is no option, and the checks keep their order around it.
      {{"fylox", "--all", "--log", "a", "--log=b"},
       problem("--log given twice")},
      {{"fylox", "--log=a", "1", "--log", "a"}, problem("--log given twice")},
      {{"fylox", "--all", "--log"}, problem("--log needs a file name")},
      {{"fylox", "--all", "--log="}, problem("--log needs a file name")},
      {{"fylox", "--log", "--all"}, problem("--log needs a file name")},
      {{"fylox", "--log", "a", "--config", "b", "1"},
       problem("--config must come first")},
      {{"fylox", "--chek", "--log", "a"}, unknown("--chek")},
      {{"fylox", "--check", "--log", "a"}, problem("--check takes no --log")},
      {{"fylox", "--check", "3", "--log=a"}, problem("--check takes no --log")},
      {{"fylox", "--help", "--log", "a"},
       problem("--help takes no other argument")},
      {{"fylox", "-V", "--log=a"}, problem("-V takes no other argument")},
      {{"fylox", "--all", "--log", "a", "3"},
       problem("--all takes no other argument")},
      {{"fylox", "--log=-x", "abc"}, not_a_number("abc")},
  };
  for (const auto& c : cases) {
    // Made before the run, as the refusal is written during it; standard output has its own
    // capture inside `run_captured`.
    OutputCapture error(OutputCapture::kStandardError);
    // No row gets as far as opening a log, so the names given to --log here create no files.
    const RunResult result = run_captured(c.argv);
    const std::string shown = error.take();
    // Labels a failure with the first two arguments; each row has at least one, and only the
    // second may be missing.
    const std::string line =
        c.argv[1] + std::string(" ") + (c.argv.size() > 2 ? c.argv[2] : "");
    EXPECT_EQ(result.status, 1) << line;
    EXPECT_EQ(result.console, std::vector<ConsoleOp>{}) << line;
    EXPECT_EQ(result.standard_output, "") << line;
    EXPECT_EQ(shown, c.standard_error) << line;
  }
}

}  // namespace

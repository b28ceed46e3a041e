// The built program given command lines a sysop gets wrong, on a board
// whose conference 0 could be listed: a command line taken for some
// conference would write its reports. None may write anything.

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"

namespace {

// The board of the other end-to-end tests, but with a conference 0 of two
// titled areas, which a run would list.
struct ListableBoard : Board {
  ListableBoard() {
    write_file(dir / "CONF.DAT",
               conference_record("Main board", {"GEN", "GAME"}) +
                   conference_record("Games and fun", {"GAME", "AB"}));
  }
};

struct Case {
  std::vector<std::string> arguments;
  int status;
  std::string in_error;   // words standard error must hold
  std::string in_output;  // words standard output must hold; else empty
};

void expect_case(const ListableBoard& board, const Case& c) {
  std::vector<std::string> argv = c.arguments;
  argv.insert(argv.begin(), board.program);
  const TempDirectory display;
  const ChildOutcome outcome = run_detached(argv, display.path);
  std::string line;
  for (const std::string& argument : c.arguments) line += " " + argument;
  SCOPED_TRACE("fylox" + line);
  EXPECT_EQ(outcome.exit_code, c.status);
  EXPECT_TRUE(contains(outcome.standard_error, c.in_error))
      << outcome.standard_error;
  if (c.in_output.empty()) {
    EXPECT_EQ(outcome.standard_output, "");
  } else {
    EXPECT_TRUE(contains(outcome.standard_output, c.in_output))
        << outcome.standard_output;
  }
  EXPECT_EQ(file_names_in(display.path), std::vector<std::string>{});
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
}

TEST(CommandLineTest, WhatIsNotAConferenceNumberIsRefused) {
  const ListableBoard board;
  const std::string not_a_number = "is not a conference number; see 'fylox";
  const std::vector<Case> cases = {
    {{"check"}, 1, "fylox: 'check' " + not_a_number, ""},
    {{"all"}, 1, "fylox: 'all' " + not_a_number, ""},
    {{"help"}, 1, "fylox: 'help' " + not_a_number, ""},
    {{"-"}, 1, "fylox: '-' " + not_a_number, ""},
    // A pasted em dash; a system may pass its bytes on in its own way.
    {{"\xE2\x80\x94"
      "all"},
     1,
     not_a_number,
     ""},
    {{"70000"}, 1, "fylox: '70000' " + not_a_number, ""},
    {{"12abc"}, 1, "fylox: '12abc' " + not_a_number, ""},
    {{"--check", "abc"}, 1, "fylox: 'abc' " + not_a_number, ""},
    {{"--check", "--chek"}, 1, "fylox: unknown option '--chek'", ""},
    {{"--chek", "1"}, 1, "fylox: unknown option '--chek'", ""},
    {{"--chek"}, 1, "fylox: unknown option '--chek'; see 'fylox --help'", ""},
#if defined(_WIN32)
    {{"/h"}, 1, "fylox: '/h' " + not_a_number, ""},
    {{"/all"}, 1, "fylox: '/all' " + not_a_number, ""},
#else
    {{"/?"}, 1, "fylox: '/?' " + not_a_number, ""},
#endif
    // A number in range that the board lacks is its own message.
    {{"32767"}, 1, "! Conference 32767 has no record", ""},
    // A --log refused, or given with a text that is no number, makes no
    // log: nothing is written where the run stands.
    {{"--check", "--log", "x.log"}, 1, "fylox: --check takes no --log", ""},
    {{"--version", "--log=x.log"}, 1, "--version takes no other argument", ""},
    {{"all", "--log", "x.log"}, 1, "fylox: 'all' " + not_a_number, ""},
    {{"--log", "x.log", "--log", "y.log", "1"},
     1,
     "fylox: --log given twice",
     ""},
  };
  for (const Case& c : cases) expect_case(board, c);
}

// An argument is shown as the log's start line shows it, each control byte
// as its glyph (LF as U+25D9, ESC as U+2190): the refusal stays one line,
// and no argument can write a line a log reader takes for the program's.
TEST(CommandLineTest, AnArgumentIsShownWithItsControlBytesAsGlyphs) {
  const ListableBoard board;
  const std::string forged = "1\n? Error reading file\x1b[31m";
  const std::string shown = "1\xE2\x97\x99? Error reading file\xE2\x86\x90[31m";
  // Standard error in text mode ends a line in CR LF on Windows.
#if defined(_WIN32)
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{forged},
       "fylox: '" + shown + "' is not a conference number; see 'fylox --help'" +
           end},
      {{"--check", forged},
       "fylox: '" + shown + "' is not a conference number; see 'fylox --help'" +
           end},
      {{"--" + forged},
       "fylox: unknown option '--" + shown + "'; see 'fylox --help'" + end},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), board.program);
    const TempDirectory display;
    const ChildOutcome outcome = run_detached(argv, display.path);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_error, c.error);
    EXPECT_EQ(outcome.standard_output, "");
  }
}

// The program's own modes given too much, and --config twice, are told so;
// a wrong count for a run keeps its usage text, with a pointer to the
// options under it.
TEST(CommandLineTest, AModeGivenTooMuchSaysWhatItTakes) {
  const ListableBoard board;
  const std::string see = "; see 'fylox --help'";
  const std::string usage_end =
      "for details.\nSee 'fylox --help' for --all, --check and --config.\n";
  const std::vector<Case> cases = {
      {{"--check", "--all"},
       1,
       "fylox: '--all' is not a conference number",
       ""},
      {{"--all", "3"}, 1, "fylox: --all takes no other argument" + see, ""},
      {{"--check", "1", "2"},
       1,
       "fylox: --check takes one conference number or none" + see,
       ""},
      {{"--version", "--all"},
       1,
       "fylox: --version takes no other argument" + see,
       ""},
      {{"--help", "0"}, 1, "fylox: --help takes no other argument" + see, ""},
      {{"--config", board.dir / "FYLOX.CFG", "--config",
        board.dir / "FYLOX.CFG", "0"},
       1,
       "fylox: --config given twice" + see,
       ""},
      {{"0", "--config", board.dir / "FYLOX.CFG"},
       1,
       "fylox: --config must come first" + see,
       ""},
      {{}, 1, "", as_standard_output(usage_end)},
      {{"0", "1"}, 1, "", as_standard_output(usage_end)},
  };
  for (const Case& c : cases) expect_case(board, c);
}

// The options that add files, wherever they stand after --config FILE,
// each once: each refusal in its rule's order, with its words alone on
// standard error, and nothing written. A row per rule and per way the
// rules meet.
TEST(CommandLineTest, TheOptionsThatAddFilesAreRefusedInTheirRulesOrder) {
  const ListableBoard board;
  const std::string configuration = board.dir / "FYLOX.CFG";
  const std::string see = "; see 'fylox --help'\n";
  const std::string usage_end =
      "for details.\nSee 'fylox --help' for --all, --check and --config.\n";
  const std::vector<Case> cases = {
      // The name after --config is a file name, whatever it reads: none is
      // left for a run, which gets the usage text.
      {{"--config", "--json"}, 1, "", as_standard_output(usage_end)},
      {{"--json", "--config", configuration, "--all"},
       1,
       "fylox: --config must come first" + see,
       ""},
      {{"--json=x", "--all"}, 1, "fylox: unknown option '--json=x'" + see, ""},
      {{"--all", "--summary=1"},
       1,
       "fylox: unknown option '--summary=1'" + see,
       ""},
      // Unknown before twice, wherever each stands.
      {{"--json", "--json", "--jsno"},
       1,
       "fylox: unknown option '--jsno'" + see,
       ""},
      {{"--all", "--json", "--json"}, 1, "fylox: --json given twice" + see, ""},
      {{"--summary", "--json", "--all", "--json", "--summary"},
       1,
       "fylox: --json given twice" + see,
       ""},
      {{"--config", configuration, "--summary", "--all", "--summary"},
       1,
       "fylox: --summary given twice" + see,
       ""},
      // The help and the version take none of them.
      {{"--summary", "--help"},
       1,
       "fylox: --help takes no other argument" + see,
       ""},
      {{"-V", "--json"}, 1, "fylox: -V takes no other argument" + see, ""},
      {{"--all", "3", "--json"},
       1,
       "fylox: --all takes no other argument" + see,
       ""},
      {{"--json", "--check", "1", "2"},
       1,
       "fylox: --check takes one conference number or none" + see,
       ""},
      // Nothing left but them: the first given is named.
      {{"--json"},
       1,
       "fylox: --json needs a conference number or --all" + see,
       ""},
      {{"--summary", "--json"},
       1,
       "fylox: --summary needs a conference number or --all" + see,
       ""},
      {{"--config", configuration, "--json", "--summary"},
       1,
       "fylox: --json needs a conference number or --all" + see,
       ""},
      // A number that is not one is told so before the summary's rule.
      {{"--summary", "abc"},
       1,
       "fylox: 'abc' is not a conference number" + see,
       ""},
      {{"--check", "x", "--summary"},
       1,
       "fylox: 'x' is not a conference number" + see,
       ""},
      // The summary is the board's.
      {{"0", "--summary"}, 1, "fylox: --summary needs --all" + see, ""},
      {{"--json", "--summary", "0"},
       1,
       "fylox: --summary needs --all" + see,
       ""},
      {{"--check", "0", "--summary"},
       1,
       "fylox: --summary needs --all" + see,
       ""},
      {{"0", "1", "--summary"}, 1, "fylox: --summary needs --all" + see, ""},
      // Two numbers are still a run given too much.
      {{"0", "1", "--json"}, 1, "", as_standard_output(usage_end)},
      // The tables for terminals and browsers go by the same rules.
      {{"1", "--utf8", "--html", "--utf8"},
       1,
       "fylox: --utf8 given twice" + see,
       ""},
      {{"--html"},
       1,
       "fylox: --html needs a conference number or --all" + see,
       ""},
      {{"--all", "--html=1"}, 1, "fylox: unknown option '--html=1'" + see, ""},
      {{"--utf8", "--summary", "2"},
       1,
       "fylox: --summary needs --all" + see,
       ""},
      // Leaving unchanged files alone follows the same rules.
      {{"--keep-unchanged", "--all", "--keep-unchanged"},
       1,
       "fylox: --keep-unchanged given twice" + see,
       ""},
      {{"--keep-unchanged"},
       1,
       "fylox: --keep-unchanged needs a conference number or --all" + see,
       ""},
      {{"--all", "--keep-unchanged=yes"},
       1,
       "fylox: unknown option '--keep-unchanged=yes'" + see,
       ""},
      {{"--keep-unchanged", "--version"},
       1,
       "fylox: --version takes no other argument" + see,
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), board.program);
    const TempDirectory display;
    const ChildOutcome outcome = run_detached(argv, display.path);
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE("fylox" + line);
    EXPECT_EQ(outcome.exit_code, c.status);
    // A run given too much starts a log (its start line) before the usage.
    if (!c.in_error.empty()) {
      EXPECT_EQ(outcome.standard_error, as_standard_output(c.in_error));
    }
    if (c.in_output.empty()) {
      EXPECT_EQ(outcome.standard_output, "");
    } else {
      EXPECT_TRUE(contains(outcome.standard_output, c.in_output))
          << outcome.standard_output;
    }
    EXPECT_EQ(file_names_in(display.path), std::vector<std::string>{});
    EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
  }
}

// Without the configuration beside the program, the failure points to
// --config; a configuration that --config names is not pointed away from.
TEST(CommandLineTest, AMissingConfigurationBesideTheProgramPointsToConfig) {
  const ListableBoard board;
  const std::string configuration = board.dir / "FYLOX.CFG";
  const std::string moved = board.dir / "board.cfg";
  write_file(moved, read_file(configuration));
  ASSERT_EQ(std::remove(configuration.c_str()), 0);
  const std::string hint =
      "  name the board's configuration with --config FILE (see 'fylox "
      "--help')\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"0"}, std::vector<std::string>{"--check"}}) {
    std::vector<std::string> argv = arguments;
    argv.insert(argv.begin(), board.program);
    const ChildOutcome outcome = run_detached(argv, board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    // The path as the system gives the program's own.
    EXPECT_TRUE(contains(outcome.standard_error, "fylox.CFG"));
    EXPECT_TRUE(contains(outcome.standard_error, "  no such file\n" + hint))
        << outcome.standard_error;
  }
  const ChildOutcome named = run_detached(
      {board.program, "--config", board.dir / "none.cfg", "0"}, board.dir.path);
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_TRUE(contains(named.standard_error, "  no such file\n"));
  EXPECT_FALSE(contains(named.standard_error, "--config FILE"));
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{"board.cfg"});
}

// The board writer says what was wrong and what each option wants.
TEST(CommandLineTest, TheBoardWriterSaysWhatItWants) {
  const TempDirectory temp;
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{temp / "b", "--areas", "1"},
       "fylox-board: --areas takes a number from 2 to 300, not '1'\n"},
      {{temp / "b", "--files", "many"},
       "fylox-board: --files takes a number of records, 0 or more, not "
       "'many'\n"},
      {{temp / "b", "--conferences"},
       "fylox-board: --conferences takes a number from 2 to 32768\n"},
      {{temp / "b", "--area", "3"}, "fylox-board: unknown option '--area'\n"},
      {{}, "fylox-board: no directory given\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), FYLOX_BOARD_WRITER);
    const ChildOutcome outcome = run_detached(argv);
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(outcome.exit_code, 2);
    const std::string shown = outcome.standard_error;
    EXPECT_EQ(shown.substr(0, shown.find("usage: ")),
              as_standard_output(c.problem));
    EXPECT_TRUE(contains(shown,
                         "  --areas N          conference 1's areas, "
                         "2 to 300"));
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{});
  }
}

#if !defined(_WIN32)
// A mode whose work is its text says so when the text cannot be written,
// to a full disk or a closed standard output; with somewhere to write, the
// same command succeeds, so the failure is the output's alone.
TEST(CommandLineTest, TextThatCannotBeWrittenIsAFailureWithAWord) {
  const ListableBoard board;
  const struct {
    std::string arguments;
    std::string redirection;
    std::string standard_error;
  } cases[] = {
      {"--help", ">/dev/full", "disk full"},
      {"--version", ">/dev/full", "disk full"},
      {"--check", ">/dev/full", "disk full"},
      {"--check 1", ">/dev/full", "disk full"},
      {"--help", ">&-", "standard output is closed"},
      {"--version", ">&-", "standard output is closed"},
      {"--check", ">&-", "standard output is closed"},
      {"--check 0", ">&-", "standard output is closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.redirection);
    const ChildOutcome outcome = run_detached(
        {"/bin/sh", "-c", "exec \"$0\" " + c.arguments + " " + c.redirection,
         board.program},
        board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_error,
              "fylox: cannot write the output: " + c.standard_error + "\n");
    EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
    const ChildOutcome written = run_detached(
        {"/bin/sh", "-c", "exec \"$0\" " + c.arguments + " >/dev/null",
         board.program},
        board.dir.path);
    EXPECT_EQ(written.exit_code, 0) << written.standard_error;
  }
}
#endif

}  // namespace

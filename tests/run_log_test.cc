// A run's --log FILE, end to end: the log holds, byte for byte, what the
// same run writes to a redirected standard error and standard output
// together (`>log 2>&1`), its start line naming the --log it was given;
// standard error, when it is no terminal, keeps only the failures; a
// terminal is drawn on as ever.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/console_script.h"
#include "tests/e2e_board.h"

namespace {

// What `arguments` write to standard output and standard error together,
// as a shell's `>file 2>&1` keeps them, with the start line's date marked.
std::string both_streams(const Board& board,
                         const std::vector<std::string>& arguments) {
  const TempDirectory out;
  std::vector<std::string> argv = {
      "/bin/sh", "-c", "\"$0\" \"$@\" >\"$OUT\" 2>&1", board.program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.insert(argv.begin(), {"/usr/bin/env", "OUT=" + (out / "both")});
  run_detached(argv, board.dir.path);
  return date_marked(read_file(out / "both"));
}

// `log` with the start line's arguments `from` shown as `to`.
std::string with_arguments(const std::string& log,
                           const std::vector<std::string>& from,
                           const std::vector<std::string>& to) {
  const std::string before = start_line(from);
  if (log.compare(0, before.size(), before) != 0) return log;
  return start_line(to) + log.substr(before.size());
}

TEST(RunLogTest, TheLogIsWhatBothStreamsGetAndStandardErrorTheFailures) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string standard_error;  // with --log, no terminal; date marked
    std::string standard_output;
  } cases[] = {
      {{"1"}, 0, "", ""},
      {{"--all"}, 0, "", ""},
      // The texts of standard output go to the log too.
      {{}, 1, "", as_standard_output(kUsageText)},
      {{"1", "2"}, 1, "", as_standard_output(kUsageText)},
      {{"0"}, 1, "", as_standard_output("! Too few areas!\n")},
  };
  for (const auto& c : cases) {
    const Board board;
    const std::string log = board.dir / "run.log";
    std::vector<std::string> with_log = c.arguments;
    with_log.insert(with_log.end(), {"--log", log});
    SCOPED_TRACE(with_log.size() > 2 ? with_log[0] : "no number");
    const std::string expected =
        with_arguments(both_streams(board, c.arguments), c.arguments, with_log);
    ASSERT_EQ(read_file(board.dir / "run.log"), "") << "no log without --log";
    std::vector<std::string> argv = with_log;
    argv.insert(argv.begin(), board.program);
    const ChildOutcome outcome = run_detached(argv, board.dir.path);
    EXPECT_EQ(outcome.exit_code, c.status);
    EXPECT_EQ(date_marked(outcome.standard_error), c.standard_error);
    EXPECT_EQ(outcome.standard_output, c.standard_output);
    EXPECT_EQ(date_marked(read_file(log)), expected);
  }
  // The fixture of the run itself holds in the log.
  const Board board;
  const std::string log = board.dir / "run.log";
  run_detached({board.program, "1", "--log=" + log}, board.dir.path);
  EXPECT_EQ(date_marked(read_file(log)),
            with_arguments(run_log(), {"1"}, {"1", "--log=" + log}));
}

// A failed report: standard error gets the start line and the failure,
// the log everything, as both streams would.
TEST(RunLogTest, AFailureReachesStandardErrorUnderTheStartLine) {
  const Board board;
  ASSERT_EQ(::mkdir((board.dir / "DIR1").c_str(), 0755), 0);
  const std::string log = board.dir / "run.log";
  const std::string expected =
      with_arguments(both_streams(board, {"1"}), {"1"}, {"1", "--log", log});
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--log", log}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(date_marked(outcome.standard_error),
            start_line({"1", "--log", log}) +
                "? Error opening file - DIR1\n  is a directory\n");
  EXPECT_EQ(date_marked(read_file(log)), expected);
  EXPECT_TRUE(contains(expected, "■ Exiting\n")) << expected;
}

// On a terminal the console is drawn as ever, and the log keeps the run's
// lines with the start line in the title box's place.
TEST(RunLogTest, OnATerminalTheScreenIsDrawnAndTheLogKept) {
  const Board board;
  const std::string log = board.dir / "run.log";
  const ChildOutcome outcome =
      run_on_terminal({board.program, "1", "--log", log}, 80, 25,
                      StandardOutput::kTerminal, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(contains(outcome.terminal, "▄▄▄")) << "the title box";
  EXPECT_TRUE(contains(outcome.terminal, "File written successfully - DIR1G"));
  EXPECT_EQ(date_marked(read_file(log)),
            with_arguments(run_log(), {"1"}, {"1", "--log", log}));
}

// A log that cannot be written (a full disk, here /dev/full) leaves the
// reports and the status as they would be, and is said on standard error.
TEST(RunLogTest, ALogThatCannotBeWrittenIsSaidAndTheRunGoesOn) {
  const Board board;
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--log", "/dev/full"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.standard_error,
            "fylox: cannot write the log /dev/full: disk full\n");
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
}

// A log that cannot be opened fails the run before any report, its name
// shown with each control byte as its glyph, as the start line shows it.
TEST(RunLogTest, ALogThatCannotBeOpenedFailsBeforeAnyReport) {
  const Board board;
  const std::string log = board.dir / "gone/a\nb.log";
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--log", log}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.standard_error, "fylox: cannot open the log " +
                                        board.dir / "gone/a◙b.log" +
                                        ": no such file\n");
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
}

// A log that is one of the run's inputs, the configuration, the areas file
// or a data file it names (by another name here, a hard link), is refused
// before anything is written to it or to any report: a night would
// otherwise add its lines to the filebase, which the next scan reads as
// records.
TEST(RunLogTest, ALogThatIsAnInputIsRefusedBeforeItIsWritten) {
  const Board board;
  for (const char* input :
       {"FYLOX.CFG", "FYLOX.ARE", "CONF.DAT", "FILES.DAT"}) {
    SCOPED_TRACE(input);
    const std::string log = board.dir / "night.log";
    ASSERT_EQ(::link((board.dir / input).c_str(), log.c_str()), 0);
    const std::string before = read_file(board.dir / input);
    for (const char* run : {"1", "--all"}) {
      const ChildOutcome outcome =
          run_detached({board.program, run, "--log", log}, board.dir.path);
      EXPECT_EQ(outcome.exit_code, 1) << run;
      EXPECT_EQ(outcome.standard_error,
                "fylox: cannot open the log " + log + ": is an input file\n");
      EXPECT_EQ(read_file(board.dir / input), before) << run;
      EXPECT_EQ(other_files(board.dir.path),
                std::vector<std::string>{"night.log"});
    }
    ASSERT_EQ(::unlink(log.c_str()), 0);
  }
}

// A log named through a link that another user planted in a shared sticky
// directory is refused as a report there is, before the file it names is
// touched: the superuser's nightly job would otherwise append to any file.
// The directory owner's link is followed.
TEST(RunLogTest, ALogThroughAnotherUsersLinkInAStickyDirectoryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  const Board board;
  const std::string shared = board.dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victim = board.dir / "victim";
  write_file(victim, "root's own\n");
  const std::string log = shared + "/night.log";
  ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
  ASSERT_EQ(::lchown(log.c_str(), 65534, 65534), 0);
  const ChildOutcome refused =
      run_detached({board.program, "1", "--log", log}, board.dir.path);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.standard_error, "fylox: cannot open the log " + log +
                                        ": symbolic link not followed\n");
  EXPECT_EQ(read_file(victim), "root's own\n");
  EXPECT_EQ(other_files(board.dir.path),
            (std::vector<std::string>{"shared", "victim"}));

  ASSERT_EQ(::lchown(log.c_str(), 0, 0), 0);
  const ChildOutcome followed =
      run_detached({board.program, "1", "--log", log}, board.dir.path);
  EXPECT_EQ(followed.exit_code, 0) << followed.standard_error;
  EXPECT_EQ(read_file(victim).rfind("root's own\n\xE2\x94\x80\xE2\x94\x80 ", 0),
            0u);
}

// A FIFO that no program reads is refused at once, not waited on for
// ever, before any report.
TEST(RunLogTest, ALogThatIsAnUnreadFifoIsRefusedWithoutWaiting) {
  const Board board;
  const std::string log = board.dir / "night.fifo";
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  const ChildOutcome outcome =
      run_detached({board.program, "1", "--log", log}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.standard_error,
            "fylox: cannot open the log " + log + ": not a regular file\n");
  EXPECT_EQ(other_files(board.dir.path),
            std::vector<std::string>{"night.fifo"});
}

}  // namespace

// The board-wide run, `fylox --all`, against single runs of the built
// program on the same board.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/console_script.h"
#include "tests/e2e_board.h"

namespace {

// The e2e board with more kinds of conference: 0 has one area, 1 lists a
// code twice, 2 shares GAME with 1, 3 has no area at all, 4 shares AB and
// GEN, and 5 lists one area twice, which makes two codes.
void add_conferences(const Board& board) {
  write_file(board.dir / "CONF.DAT",
             conference_record("Main board", {"GEN"}) +
                 conference_record("Games and fun",
                                   {"GAME", "AB", "UTIL", "DUP", "DUP"}) +
                 conference_record("Other", {"GAME", "X"}) +
                 conference_record("Messages only", {}) +
                 conference_record("Mixed", {"AB", "GEN", "NONE"}) +
                 conference_record("Twice", {"UTIL", "UTIL"}));
}

// What the single run of conference `n` shows from its totals line to its
// last report's line: the part the board-wide run shows the same.
std::string reports_part_of(const std::string& log) {
  const size_t from = log.find("# Total");
  const size_t to = log.find("\xE2\x89\xA1 Fylox completed");
  return log.substr(from, to - from);
}

const char* const kNames[] = {"Main board",    "Games and fun", "Other",
                              "Messages only", "Mixed",         "Twice"};

TEST(BoardRunTest, WritesWhatEachConferencesOwnRunWrites) {
  const Board board;
  add_conferences(board);
  const TempDirectory single;
  std::string expected = start_and_identification_log({"--all"}) +
                         "% Processing all conferences - 4 of 6 listed\n"
                         "#    0/ 250 files -  0% processed...\n"
                         "#  250/ 250 files - 100% processed...\n";
  for (int n = 0; n < 6; ++n) {
    const ChildOutcome own =
        run_detached({board.program, std::to_string(n)}, single.path);
    if (n == 0) {
      expected += "- Conference 0 - Main board: too few areas, not listed\n";
    } else if (n != 3) {
      ASSERT_EQ(own.exit_code, 0) << n << own.standard_error;
      expected += "% Processing conference " + std::to_string(n) + " - " +
                  kNames[n] + "\n" + reports_part_of(own.standard_error);
    }
  }
  expected +=
      "\xE2\x89\xA1 8 reports written for 4 conferences\n"
      "\xE2\x89\xA1 Fylox completed\n";

  const TempDirectory all;
  const ChildOutcome outcome = run_detached({board.program, "--all"}, all.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(date_marked(outcome.standard_error), expected);
  const std::vector<std::string> names = file_names_in(all.path);
  EXPECT_EQ(names, file_names_in(single.path));
  EXPECT_EQ(names.size(), 8u);
  for (const std::string& name : names) {
    EXPECT_EQ(read_file(all / name), read_file(single / name)) << name;
  }
}

// A report that cannot be written fails its conference, whose other report
// is then not written; the run goes on with the next conference and ends
// with status 1.
TEST(BoardRunTest, AReportThatCannotBeWrittenFailsOnlyItsConference) {
  const Board board;
  add_conferences(board);
  const TempDirectory all;
  write_file(all / "DIR1", "old plain");
  std::filesystem::permissions(all / "DIR1",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  std::filesystem::create_directory(all / "DIR4G");
  const ChildOutcome outcome = run_detached({board.program, "--all"}, all.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "? Error opening file - DIR1\n"
                       "  permission denied\n"
                       "% Processing conference 2 - Other\n"))
      << outcome.standard_error;
  EXPECT_TRUE(contains(outcome.standard_error,
                       "? Error opening file - DIR4G\n"
                       "  is a directory\n"
                       "% Processing conference 5 - Twice\n"));
  EXPECT_TRUE(contains(outcome.standard_error,
                       "DIR5G\n"
                       "! 3 of 8 reports not written: DIR1 (permission "
                       "denied), DIR4G (is a directory)\n"
                       "\xE2\x96\xA0 Exiting\n"))
      << outcome.standard_error;
  EXPECT_EQ(read_file(all / "DIR1"), "old plain");
  EXPECT_EQ(file_names_in(all.path),
            (std::vector<std::string>{"DIR1", "DIR2", "DIR2G", "DIR4", "DIR4G",
                                      "DIR5", "DIR5G"}));
  std::filesystem::permissions(all / "DIR1", std::filesystem::perms::owner_all);
}

// The line above the last counts the reports not written: both of a
// conference whose DIR<n> failed, one whose DIR<n>G alone did, and names
// the first three failures with their reasons.
TEST(BoardRunTest, TheClosingCountNamesTheFirstFailures) {
  const struct {
    std::vector<std::string> directories;  // reports made directories
    std::string line;
  } cases[] = {
      {{"DIR2"}, "! 2 of 8 reports not written: DIR2 (is a directory)"},
      {{"DIR2G"}, "! 1 of 8 reports not written: DIR2G (is a directory)"},
      {{"DIR1G", "DIR2", "DIR5G"},
       "! 4 of 8 reports not written: DIR1G (is a directory), DIR2 (is a "
       "directory), DIR5G (is a directory)"},
      {{"DIR1", "DIR2G", "DIR4", "DIR5"},
       "! 7 of 8 reports not written: DIR1 (is a directory), DIR2G (is a "
       "directory), DIR4 (is a directory), and 1 more"},
  };
  for (const auto& c : cases) {
    const Board board;
    add_conferences(board);
    const TempDirectory all;
    for (const std::string& name : c.directories) {
      std::filesystem::create_directory(all / name);
    }
    const ChildOutcome outcome =
        run_detached({board.program, "--all"}, all.path);
    EXPECT_EQ(outcome.exit_code, 1) << c.line;
    const std::string ending = c.line + "\n\xE2\x96\xA0 Exiting\n";
    ASSERT_GE(outcome.standard_error.size(), ending.size());
    EXPECT_EQ(outcome.standard_error.substr(outcome.standard_error.size() -
                                            ending.size()),
              ending);
    // Each failure is shown where it happened, as before.
    EXPECT_TRUE(contains(outcome.standard_error, "? Error opening file - " +
                                                     c.directories.back() +
                                                     "\n  is a directory\n"));
  }
}

// A board of one listed conference counts it in the singular; a single
// run has no count, its failure being the line above its end already.
TEST(BoardRunTest, OneListedConferenceIsCountedAndASingleRunIsNot) {
  const Board board;
  write_file(board.dir / "CONF.DAT",
             conference_record("Main board", {"GEN"}) +
                 conference_record("Games", {"GAME", "AB"}));
  const TempDirectory all;
  const ChildOutcome outcome = run_detached({board.program, "--all"}, all.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "DIR1G\n"
                       "\xE2\x89\xA1 2 reports written for 1 conference\n"
                       "\xE2\x89\xA1 Fylox completed\n"))
      << outcome.standard_error;
  std::filesystem::remove(all / "DIR1G");
  std::filesystem::create_directory(all / "DIR1G");
  const ChildOutcome single = run_detached({board.program, "1"}, all.path);
  EXPECT_EQ(single.exit_code, 1);
  EXPECT_TRUE(contains(single.standard_error,
                       "? Error opening file - DIR1G\n  is a directory\n"
                       "\xE2\x96\xA0 Exiting\n"))
      << single.standard_error;
  EXPECT_FALSE(contains(single.standard_error, "not written"));
}

TEST(BoardRunTest, ABoardWithNothingToListFails) {
  const Board board;
  write_file(board.dir / "CONF.DAT",
             conference_record("Main board", {"GEN"}) +
                 conference_record("Messages only", {}));
  const TempDirectory all;
  const ChildOutcome outcome = run_detached({board.program, "--all"}, all.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(date_marked(outcome.standard_error),
            start_and_identification_log({"--all"}) +
                "% Processing all conferences - 0 of 2 listed\n"
                "#    0/ 250 files -  0% processed...\n"
                "#  250/ 250 files - 100% processed...\n"
                "- Conference 0 - Main board: too few areas, not listed\n"
                "! No conference has two or more areas\n"
                "\xE2\x96\xA0 Exiting\n");
  EXPECT_EQ(file_names_in(all.path), std::vector<std::string>{});
}

// --all takes nothing after it; after a number it makes two arguments,
// which is the usage text's case.
TEST(BoardRunTest, AllWithAnythingBesideItIsAWrongCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    std::string standard_output;
    std::string standard_error;
  } cases[] = {
      {{"--all", "1"},
       "",
       as_standard_output(
           "fylox: --all takes no other argument; see 'fylox --help'\n")},
      {{"1", "--all"},
       as_standard_output(kUsageText),
       start_line({"1", "--all"})},
  };
  for (const auto& c : cases) {
    const Board board;
    const ChildOutcome outcome =
        run_detached(command(c.arguments), board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_output, c.standard_output);
    EXPECT_EQ(date_marked(outcome.standard_error), c.standard_error);
    EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
  }
}

#if !defined(_WIN32)
// The reports on their way at once hold files open: their number follows
// the process's limit, so a low one still lists every conference.
TEST(BoardRunTest, ALowOpenFileLimitStillListsEveryConference) {
  const Board board;
  std::string conferences;
  for (int n = 0; n < 100; ++n) {
    conferences += conference_record("C" + std::to_string(n), {"GEN", "GAME"});
  }
  write_file(board.dir / "CONF.DAT", conferences);
  for (const char* limit : {"64", "256"}) {
    const TempDirectory all;
    const ChildOutcome outcome = run_detached(
        {"/bin/sh", "-c",
         std::string("ulimit -n ") + limit + " && exec \"$0\" --all",
         board.program},
        all.path);
    EXPECT_EQ(outcome.exit_code, 0) << limit << outcome.standard_error;
    EXPECT_EQ(file_names_in(all.path).size(), 200u) << limit;
  }
}

// Conference numbers end at 32767: records past them are said, not
// dropped without a word.
TEST(BoardRunTest, RecordsPastTheLastConferenceNumberAreSaid) {
  const Board board;
  // The board's three, then empty records, of no area, made sparse.
  std::filesystem::resize_file(board.dir / "CONF.DAT", 33000 * 2803);
  const TempDirectory all;
  const ChildOutcome outcome = run_detached({board.program, "--all"}, all.path);
  // They are not the board's failure: what can be listed is.
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "% Processing all conferences - 2 of 32768 listed\n"
                       "- Conference records 32768 to 32999 are not listed: "
                       "conference numbers end at 32767\n"))
      << outcome.standard_error.substr(0, 2000);
  // The check notes them, and passes as the run does.
  const ChildOutcome check =
      run_detached({board.program, "--check"}, board.dir.path);
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_TRUE(contains(check.standard_output,
                       "note: Conference records 32768 to 32999 are not "
                       "listed: conference numbers end at 32767\n"));
}
#endif

}  // namespace

#include "app/listing.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "gtest/gtest.h"
#include "input/record_layout.h"
#include "platform/file.h"
#include "platform/testing/file_faults.h"
#include "tests/board_files.h"
#include "tests/console_script.h"
#include "tests/output_capture.h"

namespace {

struct Outcome {
  int status;
  std::string shown;
};

// Lists `selection` with fresh storage, its files written in `directory`;
// `limit` codes a pass (0: as the program), and `shares` > 1 reads even a
// small filebase in that many shares. The console's text and standard
// output, in the order shown.
Outcome list_with_limits(const std::string& directory,
                         const std::string& program, Selection selection,
                         size_t limit = 0, int shares = 1) {
  selection.directory = directory.c_str();
  Outcome outcome{};
  OutputCapture output;
  recorder_attach();
  const auto storage = std::make_unique<ListingStorage>();
  const ListingLimits limits{{shares > 1 ? 1 : INT64_MAX, shares},
                             limit != 0 ? limit : kCodeTallyLimit};
  outcome.status =
      list_conferences(storage.get(), program.c_str(), selection, limits);
  for (const ConsoleOp& op : recorder_take()) outcome.shown += op.text;
  console_attach(nullptr);
  outcome.shown += output.take();
  return outcome;
}

Outcome run_board_with_limit(const std::string& directory,
                             const std::string& program, size_t limit,
                             int shares = 1) {
  return list_with_limits(directory, program, Selection{true, 0}, limit,
                          shares);
}

Outcome run_one(const std::string& directory, const std::string& program,
                int16_t number) {
  return list_with_limits(directory, program, Selection{false, number});
}

// A read that fails is no end of file: whichever input it hits, a run of
// one conference names the file and the system's reason, ends with its
// closing line and status 1, and writes no report, so the old ones stay.
TEST(ListingTest, AFailedReadOfAnyInputEndsTheRunWithoutReports) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("Main", {"A", "B"});
  board.areas = "A    Area one\nB    Area two\n";
  board.filebase = filebase_records(700, "A");  // more than one block
  const std::string program = lay_out_board(temp.path, board);
  const std::string data = upper(temp.path);
  const struct {
    const char* file;
    int nth;  // the read that fails
    std::string shown;
    std::string reason;  // what the reason line shows before the reason
  } cases[] = {
      {"fylox.CFG", 1, temp / "fylox.CFG", "  "},
      {"fylox.ARE", 1, temp / "fylox.ARE", "  "},
      {"CONF.DAT", 1, data + "/CONF.DAT",
       "  \"" + temp / "CONF.DAT" + "\" (line 2 of fylox.CFG): "},
      {"FILES.DAT", 2, data + "/FILES.DAT",
       "  \"" + temp / "FILES.DAT" + "\" (line 1 of fylox.CFG): "},
  };
  write_file(temp / "DIR0", "old");
  for (const auto& c : cases) {
    file_fault_plan(
        FileFault{c.file, FileOperation::kRead, c.nth, kFileInputOutputError});
    const Outcome outcome = run_one(temp.path, program, 0);
    file_faults_clear();
    EXPECT_EQ(outcome.status, 1) << c.file;
    const std::string tail = "? Error reading file - " + c.shown + "\n\r" +
                             c.reason +
                             "input/output error\n\r\xFE Exiting\n\r";
    ASSERT_GE(outcome.shown.size(), tail.size()) << outcome.shown;
    EXPECT_EQ(outcome.shown.substr(outcome.shown.size() - tail.size()), tail)
        << c.file;
    EXPECT_EQ(outcome.shown.find("100% processed"), std::string::npos)
        << c.file;
    EXPECT_EQ(read_file(temp / "DIR0"), "old") << c.file;
    EXPECT_EQ(file_names_in(temp.path).size(), 5u) << c.file;
  }
}

// A conference that cannot be listed alone is named, then refused with its
// reason and no closing line; nothing is scanned or written.
TEST(ListingTest, AConferenceOfNoRecordOrTooFewAreasIsRefused) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("One", {"SOLO"}) +
                          conference_record("None", {}) +
                          conference_record("Cut", {"A", "B"}).substr(0, 9);
  board.areas = "SOLO Solo\n";
  board.filebase = filebase_records(3, "SOLO");
  const std::string program = lay_out_board(temp.path, board);
  const std::string no_record =
      "\n\r! Conference %d has no record: the conference data file holds 3 "
      "(0 to 2)\n\r";
  const struct {
    int16_t number;
    std::string shown;
  } cases[] = {
      {0, "% Processing conference 0 - One\n\r! Too few areas!\n"},
      {1, "% Processing conference 1 - None\n\r! Too few areas!\n"},
      // A short last record is a record, here of no area.
      {2, "% Processing conference 2 - Cut\n\r! Too few areas!\n"},
      {3,
       "% Processing conference 3 - \n\r! Conference 3 has no record: the "
       "conference data file holds 3 (0 to 2)\n\r"},
      {-1,
       "% Processing conference -1 - \n\r! Conference -1 has no record: "
       "the conference data file holds 3 (0 to 2)\n\r"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_one(temp.path, program, c.number);
    EXPECT_EQ(outcome.status, 1) << c.number;
    EXPECT_EQ(outcome.shown, c.shown) << c.number;
  }
  EXPECT_EQ(file_names_in(temp.path).size(), 4u);
}

// What a board run shows, and its status, when the conference data file
// becomes `changed` once the scan has ended, between the two reads of the
// listing.
struct ChangedRun {
  int status;
  std::string shown;
};
ChangedRun list_board_changed_after_scan(const std::string& directory,
                                         const std::string& program,
                                         const std::string& changed,
                                         const Outputs& outputs = Outputs{}) {
  static std::string path;
  static std::string new_content;
  static std::string shown;
  shown.clear();
  path = directory + "/CONF.DAT";
  new_content = changed;
  static const ConsoleDevice kChanging = {
      [] {},
      [](int) {},
      [](int) {},
      [](const char* text, size_t length) {
        shown.append(text, length);
        if (std::string(text, length).find("100% processed") !=
            std::string::npos) {
          write_file(path, new_content);
        }
      },
      [](const char* text, size_t length) { shown.append(text, length); },
      [](const char*, size_t) {}};
  ChangedRun run{};
  {
    OutputCapture output;
    console_attach(&kChanging);
    const auto storage = std::make_unique<ListingStorage>();
    Selection board{true, 0, outputs};
    board.directory = directory.c_str();
    run.status = list_conferences(storage.get(), program.c_str(), board);
    console_attach(nullptr);
  }
  run.shown = shown;
  return run;
}

// A conference record edited while the board is listed: a code gained
// since the codes were collected was never counted, so the conference is
// reported as changed, with status 1, rather than listed with zeros; the
// others are listed as the record now reads.
TEST(ListingTest, ARecordChangedWhileTheBoardIsListedIsReported) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"A", "B"}) +
                          conference_record("Third", {"A", "B"});
  board.areas = "A    Alpha\nB    Beta\nNEW  New\n";
  board.filebase = filebase_records(5, "A") + filebase_records(4, "NEW");
  const std::string program = lay_out_board(temp.path, board);
  const ChangedRun outcome = list_board_changed_after_scan(
      temp.path, program,
      conference_record("First", {"A", "B"}) +
          conference_record("Second", {"A", "NEW"}) +
          conference_record("Third", {"B", "A"}));
  const std::string& shown = outcome.shown;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(
      shown.find("% Processing conference 1 - Second\n\r"
                 "? Error reading file - " +
                 upper(temp.path) + "/CONF.DAT\n\r  \"" + temp / "CONF.DAT" +
                 "\" (line 2 of fylox.CFG): conference 1 changed while "
                 "the board was listed; run again\n\r"),
      std::string::npos)
      << shown;
  EXPECT_NE(shown.find("! 2 of 6 reports not written: DIR1 (conference 1 "
                       "changed while the board was listed; run again)\n\r"
                       "\xFE Exiting\n\r"),
            std::string::npos)
      << shown;
  EXPECT_TRUE(std::filesystem::exists(temp / "DIR0"));
  EXPECT_FALSE(std::filesystem::exists(temp / "DIR1"));
  // Its codes were all counted, in another order: it is listed as it reads.
  ASSERT_TRUE(std::filesystem::exists(temp / "DIR2"));
  EXPECT_NE(read_file(temp / "DIR2").find("Beta"), std::string::npos);
}

// Records cut off while the board is listed: the conferences the survey
// listed but the listing no longer finds keep their old reports, and the
// run says so and fails rather than count the rest as the whole board.
TEST(ListingTest, ListedConferencesGoneWhileTheBoardIsListedFailTheRun) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"A", "B"}) +
                          conference_record("Third", {"A", "B"});
  board.areas = "A    Alpha\nB    Beta\n";
  board.filebase = filebase_records(5, "A");
  const std::string program = lay_out_board(temp.path, board);
  write_file(temp / "DIR2", "old");
  const ChangedRun outcome = list_board_changed_after_scan(
      temp.path, program, conference_record("First", {"A", "B"}));
  EXPECT_EQ(outcome.status, 1);
  const std::string reason =
      "2 listed conferences were no longer listed once reached; run again";
  EXPECT_NE(outcome.shown.find("? Error reading file - " + upper(temp.path) +
                               "/CONF.DAT\n\r  \"" + temp / "CONF.DAT" +
                               "\" (line 2 of fylox.CFG): " + reason + "\n\r"),
            std::string::npos)
      << outcome.shown;
  EXPECT_NE(
      outcome.shown.find("! 4 of 6 reports not written: " + upper(temp.path) +
                         "/CONF.DAT (" + reason + ")\n\r\xFE Exiting\n\r"),
      std::string::npos)
      << outcome.shown;
  EXPECT_TRUE(std::filesystem::exists(temp / "DIR0"));
  EXPECT_EQ(read_file(temp / "DIR2"), "old");
}

// An input that fails after the board's listing began ends it with the
// count all the same: every listed conference's reports, those never
// reached as not written, and the input that ended the run named first,
// before the reports that failed on their own.
TEST(ListingTest, TheCountOfABoardEndedByAnInputNamesTheInput) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"A", "B"});
  board.areas = "A    Alpha\nB    Beta\n";
  board.filebase = filebase_records(10, "A");
  const std::string program = lay_out_board(temp.path, board);
  const std::string data = upper(temp.path);
  const struct {
    FileFault fault;
    const char* directory;  // a report made one, or null
    std::string line;
  } cases[] = {
      // Before any report: the scan's first read.
      {{"FILES.DAT", FileOperation::kRead, 1, kFileInputOutputError},
       nullptr,
       "! 4 of 4 reports not written: " + data +
           "/FILES.DAT (input/output error)"},
      // The second conference's record read for its listing, after the
      // first conference's reports failed.
      {{"CONF.DAT", FileOperation::kRead, 6, kFileInputOutputError},
       "DIR0",
       "! 4 of 4 reports not written: " + data +
           "/CONF.DAT (input/output error), DIR0 (is a directory)"},
  };
  for (const auto& c : cases) {
    if (c.directory != nullptr) {
      std::filesystem::create_directory(temp / c.directory);
    }
    file_fault_plan(c.fault);
    const Outcome outcome = run_board_with_limit(temp.path, program, 0);
    file_faults_clear();
    if (c.directory != nullptr) std::filesystem::remove(temp / c.directory);
    EXPECT_EQ(outcome.status, 1);
    const std::string tail =
        "input/output error\n\r" + c.line + "\n\r\xFE Exiting\n\r";
    ASSERT_GE(outcome.shown.size(), tail.size()) << outcome.shown;
    EXPECT_EQ(outcome.shown.substr(outcome.shown.size() - tail.size()), tail)
        << outcome.shown;
  }
}

// Every file of a board's run is found in the directory the run is given,
// the run-wide table of files as much as each file's own open: two
// conferences' reports there that are one file (a hard link) are both
// refused, each shown by its own name, and the file keeps its content (a
// set ends at its first refusal: no DIR<n>G either).
TEST(ListingTest, TheBoardsFilesAreFoundInTheDirectoryItIsGiven) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"A", "B"});
  board.areas = "A    Alpha\nB    Beta\n";
  board.filebase = filebase_records(10, "A");
  const std::string program = lay_out_board(temp.path, board);
  write_file(temp / "DIR1", "old plain");
  std::error_code failed;
  std::filesystem::create_hard_link(temp / "DIR1", temp / "DIR0", failed);
  ASSERT_FALSE(failed) << failed.message();
  const Outcome outcome = run_board_with_limit(temp.path, program, 0);
  EXPECT_EQ(outcome.status, 1);
  for (const char* refused :
       {"? Error opening file - DIR0\n\r  is the same file as DIR1\n\r",
        "? Error opening file - DIR1\n\r  is the same file as DIR0\n\r"}) {
    EXPECT_NE(outcome.shown.find(refused), std::string::npos) << outcome.shown;
  }
  EXPECT_EQ(read_file(temp / "DIR0"), "old plain");
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"CONF.DAT", "DIR0", "DIR1", "FILES.DAT",
                                      "FYLOX.ARE", "FYLOX.CFG"}));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A board whose codes do not all fit the tallies is counted a run of
// conferences at a time, a scan for each, and lists every conference as one
// pass would.
TEST(ListingTest, ABoardOfMoreCodesThanTheTalliesTakeIsCountedInPasses) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("One", {"A", "B"}) +
                          conference_record("Two", {"C", "A", "D"}) +
                          conference_record("Single", {"E"}) +
                          conference_record("Three", {"E", "F", "B"});
  board.areas =
      "A    Alpha\nB    Beta\nC    Gamma\nD    Delta\n"
      "E    Epsilon\nF    Zeta\n";
  for (const char* code : {"A", "B", "C", "D", "E", "F", "G"}) {
    board.filebase += filebase_records(40, code);
  }
  const std::string program = lay_out_board(temp.path, board);

  const Outcome one_pass = run_board_with_limit(temp.path, program, 0);
  std::vector<std::string> reports;
  for (const char* name : {"DIR0", "DIR0G", "DIR1", "DIR1G", "DIR3", "DIR3G"}) {
    reports.push_back(read_file(temp / name));
    ::unlink((temp / name).c_str());
  }
  // Four codes at most: conferences 0 and 1 (A, B, C, D), then 2 and 3.
  const Outcome passes = run_board_with_limit(temp.path, program, 4);

  EXPECT_EQ(one_pass.status, 0) << one_pass.shown;
  EXPECT_EQ(passes.status, 0) << passes.shown;
  EXPECT_EQ(occurrences(one_pass.shown, "#  280/ 280 files - 100%"), 1u);
  EXPECT_EQ(occurrences(passes.shown, "#  280/ 280 files - 100%"), 2u);
  EXPECT_NE(one_pass.shown.find("# Total 0 MB, 120 files and "),
            std::string::npos)
      << one_pass.shown;
  size_t i = 0;
  for (const char* name : {"DIR0", "DIR0G", "DIR1", "DIR1G", "DIR3", "DIR3G"}) {
    EXPECT_EQ(read_file(temp / name), reports[i++]) << name;
  }
}

// More conferences than are made ready at once: each one's reports are
// still its own run's, and shown in order.
TEST(ListingTest, ManyConferencesAreListedAsTheirOwnRunsListThem) {
  TempDirectory temp;
  BoardFiles board;
  constexpr int kConferences = 40;
  for (int n = 0; n < kConferences; ++n) {
    const std::string own = "C" + std::to_string(n);
    board.conference_data +=
        conference_record("Conference " + std::to_string(n), {own, "ALL"});
    board.areas += own + std::string(5 - own.size(), ' ') + "Own " + own + "\n";
    board.filebase += filebase_records(n + 1, own);
  }
  board.areas += "ALL  Shared\n";
  board.filebase += filebase_records(7, "ALL");
  const std::string program = lay_out_board(temp.path, board);
  // Read by three threads, the filebase counts as by one.
  const Outcome shared = run_board_with_limit(temp.path, program, 0, 3);
  std::vector<std::string> shared_reports;
  for (int n = 0; n < kConferences; ++n) {
    for (const char* suffix : {"", "G"}) {
      shared_reports.push_back(
          read_file(temp / ("DIR" + std::to_string(n) + suffix)));
    }
  }
  const Outcome all = run_board_with_limit(temp.path, program, 0);
  EXPECT_EQ(shared.shown, all.shown);
  std::vector<std::string> reports;
  for (int n = 0; n < kConferences; ++n) {
    for (const char* suffix : {"", "G"}) {
      const std::string name = "DIR" + std::to_string(n) + suffix;
      reports.push_back(read_file(temp / name));
      ::unlink((temp / name).c_str());
    }
  }
  EXPECT_EQ(shared_reports, reports);
  for (int n = 0; n < kConferences; ++n) {
    OutputCapture output;
    recorder_attach();
    const auto storage = std::make_unique<ListingStorage>();
    Selection alone{false, static_cast<int16_t>(n)};
    alone.directory = temp.path.c_str();
    EXPECT_EQ(list_conferences(storage.get(), program.c_str(), alone), 0);
    recorder_take();
    console_attach(nullptr);
  }
  EXPECT_EQ(all.status, 0) << all.shown;
  size_t at = 0;
  for (int n = 0; n < kConferences; ++n) {
    const std::string line = "% Processing conference " + std::to_string(n) +
                             " - Conference " + std::to_string(n) + "\n\r";
    const size_t found = all.shown.find(line, at);
    ASSERT_NE(found, std::string::npos) << n;
    at = found + line.size();
    EXPECT_EQ(read_file(temp / ("DIR" + std::to_string(n))),
              reports[static_cast<size_t>(2 * n)]);
    EXPECT_EQ(read_file(temp / ("DIR" + std::to_string(n) + "G")),
              reports[static_cast<size_t>(2 * n + 1)]);
  }
}

// A filebase cut short while three shares read it for the whole board: the
// second share meets the end as it starts, the third reads on.
// Every conference is listed with the records before the end, as from a
// filebase of those records alone.
TEST(ListingTest, AShareThatMeetsTheEndEarlyListsTheRecordsBeforeIt) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"C", "A"});
  board.areas = "A    Alpha\nB    Beta\nC    Gamma\n";
  constexpr int kEnd = 133;  // where the second share starts
  for (const char* code : {"A", "B", "C", "B"}) {
    board.filebase += filebase_records(100, code);
  }
  const std::string before_end =
      board.filebase.substr(0, kEnd * kFilebaseRecordSize);
  const char* const names[] = {"DIR0", "DIR0G", "DIR1", "DIR1G"};
  std::string program = lay_out_board(temp.path, board);
  file_fault_plan(FileFault{"FILES.DAT", FileOperation::kRead, 1, kFileFaultEnd,
                            int64_t{kEnd} * 567});
  const Outcome cut = run_board_with_limit(temp.path, program, 0, 3);
  file_faults_clear();
  std::vector<std::string> reports;
  for (const char* name : names) reports.push_back(read_file(temp / name));
  board.filebase = before_end;
  program = lay_out_board(temp.path, board);
  const Outcome shorter = run_board_with_limit(temp.path, program, 0);
  EXPECT_EQ(cut.status, 0) << cut.shown;
  EXPECT_EQ(shorter.status, 0) << shorter.shown;
  EXPECT_NE(cut.shown.find("#  133/ 400 files - 100% processed"),
            std::string::npos)
      << cut.shown;
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i], read_file(temp / names[i])) << names[i];
  }
}

// A read of the areas file that fails ends the run where a conference's
// own run would show it: after the conferences before, and after the name
// of the one it hit.
TEST(ListingTest, AFailedReadOfTheAreasFileShowsWhereItHappened) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("Solo", {"A"}) +
                          conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"A", "B"});
  board.areas = "A    Alpha\nB    Beta\n";
  board.filebase = filebase_records(10, "A");
  const std::string program = lay_out_board(temp.path, board);
  // The areas file's start is read once for a byte-order mark, then the
  // file whole once, when the first listed conference is titled: its
  // second read.
  file_fault_plan(
      FileFault{"fylox.ARE", FileOperation::kRead, 2, kFileInputOutputError});
  const Outcome outcome = run_board_with_limit(temp.path, program, 0);
  file_faults_clear();
  EXPECT_EQ(outcome.status, 1);
  const std::string tail =
      "% Processing conference 1 - First\n\r"
      "? Error reading file - " +
      temp / "fylox.ARE" +
      "\n\r  input/output error\n\r"
      // The listed conferences' reports, never reached, are counted, and
      // the input that ended the run is named instead.
      "! 4 of 4 reports not written: " +
      temp / "fylox.ARE" + " (input/output error)\n\r\xFE Exiting\n\r";
  ASSERT_GE(outcome.shown.size(), tail.size()) << outcome.shown;
  EXPECT_EQ(outcome.shown.substr(outcome.shown.size() - tail.size()), tail);
  // After the conference before it, shown as the run reached it.
  EXPECT_NE(outcome.shown.find("Conference 0 - Solo"), std::string::npos)
      << outcome.shown;
  EXPECT_FALSE(std::filesystem::exists(temp / "DIR1"));
  EXPECT_FALSE(std::filesystem::exists(temp / "DIR2"));
}

// The board's files count the whole board or are not written: a listing
// that an input ended, or whose record changed after the scan, leaves them
// as they were (no temporary file either) and counts them as not written.
TEST(ListingTest, TheBoardsFilesAreNotWrittenFromAPartOfTheBoard) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("First", {"A", "B"}) +
                          conference_record("Second", {"A", "B"});
  board.areas = "A    Alpha\nB    Beta\n";
  board.filebase = filebase_records(10, "A");
  const std::string program = lay_out_board(temp.path, board);
  write_file(temp / "DIRALL", "old");
  write_file(temp / "DIRALL.json", "old json");
  const Outputs all{true, true, false, false, false};
  const auto expect_kept = [&](const std::string& shown) {
    EXPECT_EQ(read_file(temp / "DIRALL"), "old");
    EXPECT_EQ(read_file(temp / "DIRALL.json"), "old json");
    EXPECT_FALSE(std::filesystem::exists(temp / "DIRALLG"));
    EXPECT_EQ(shown.find("conferences\n\r"), std::string::npos) << shown;
    for (const std::string& name : file_names_in(temp.path)) {
      EXPECT_NE(name[0], '.') << name;
    }
  };
  // The areas file's second read is its one whole reading, after the
  // byte-order mark's.
  file_fault_plan(
      FileFault{"fylox.ARE", FileOperation::kRead, 2, kFileInputOutputError});
  const Outcome outcome =
      list_with_limits(temp.path, program, Selection{true, 0, all});
  file_faults_clear();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(
      outcome.shown.find("! 7 of 7 reports not written: " + temp / "fylox.ARE" +
                         " (input/output error)\n\r\xFE Exiting"),
      std::string::npos)
      << outcome.shown;
  expect_kept(outcome.shown);
  const ChangedRun changed = list_board_changed_after_scan(
      temp.path, program,
      conference_record("First", {"A", "B"}) +
          conference_record("Second", {"A", "NEW"}),
      all);
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.shown.find("! 5 of 7 reports not written: DIR1 "),
            std::string::npos)
      << changed.shown;
  expect_kept(changed.shown);
}

// How many conferences' sets are on their way at once, from the
// descriptors free: four a file, the board's set taken off first, ten
// kept back, at least one conference, and never more files than a window
// of reports.
TEST(ListingTest, TheWindowCountsEveryFileOfTheSetsOnTheirWay) {
  const struct {
    long free;
    int set_files;
    int board_files;
    size_t window;
  } cases[] = {
      {1018, 2, 0, kBoardWindow},  // the default soft limit raised: all 64
      {94, 2, 0, 10},              // (94 - 10) / 8
      {94, 2, 3, 9},               // (94 - 10 - 12) / 8
      {94, 5, 5, 3},               // (94 - 10 - 20) / 20
      {24, 5, 5, 1},               // none fits: one at a time
      {0, 2, 0, 1},
      {1 << 20, 5, 5, 2 * kBoardWindow / 5},
      {1018, 4, 4, kBoardWindow / 2},  // text and page: half as many sets
      {94, 4, 4, 4},                   // (94 - 10 - 16) / 16
      {1 << 20, 3, 0, 2 * kBoardWindow / 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listing_window(c.free, c.set_files, c.board_files), c.window)
        << c.free << " " << c.set_files << " " << c.board_files;
  }
}

}  // namespace

namespace {

// The board listed again over its own files, leaving alone those that
// would not change, in passes of a few codes each (so that the opener
// opens a pass's first reports while each scan runs) and with the scan
// in shares: every file is left as it was, and after one conference's
// counts change, only its files and the board's are written.
TEST(ListingTest, FilesThatWouldNotChangeAreLeftAlone) {
  TempDirectory temp;
  BoardFiles board;
  constexpr int kConferences = 24;
  for (int n = 0; n < kConferences; ++n) {
    const std::string own = "C" + std::to_string(n);
    board.conference_data +=
        conference_record("Conference " + std::to_string(n), {own, "ALL"});
    board.areas += own + std::string(5 - own.size(), ' ') + "Own " + own + "\n";
    board.filebase += filebase_records(n + 1, own);
  }
  board.filebase += filebase_records(7, "ALL");
  const std::string program = lay_out_board(temp.path, board);
  Outputs outputs{};
  outputs.summary = true;
  outputs.json = true;
  outputs.keep_unchanged = true;
  const auto count_of = [](const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  };
  const Selection all{true, 0, outputs};
  ASSERT_EQ(list_with_limits(temp.path, program, all, 6, 3).status, 0);
  const Outcome same = list_with_limits(temp.path, program, all, 6, 3);
  EXPECT_EQ(same.status, 0) << same.shown;
  EXPECT_EQ(count_of(same.shown, "File unchanged"), 2u * kConferences + 3);
  EXPECT_EQ(count_of(same.shown, "File written"), 0u) << same.shown;
  EXPECT_EQ(count_of(same.shown,
                     "reports up to date for 24 conferences: 0 "
                     "written, 51 unchanged"),
            1u);

  write_file(temp / "FILES.DAT",
             read_file(temp / "FILES.DAT") + filebase_records(2, "C17"));
  const Outcome changed = list_with_limits(temp.path, program, all, 6, 3);
  EXPECT_EQ(changed.status, 0) << changed.shown;
  EXPECT_EQ(count_of(changed.shown, "File written successfully - DIR17\n"), 1u);
  EXPECT_EQ(count_of(changed.shown, "File written successfully - DIR17G"), 1u);
  EXPECT_EQ(count_of(changed.shown, "File written successfully - DIRALL"), 3u);
  EXPECT_EQ(count_of(changed.shown, "File written"), 5u) << changed.shown;
  EXPECT_EQ(file_names_in(temp.path).size(), 4u + 2 * kConferences + 3);
}

}  // namespace

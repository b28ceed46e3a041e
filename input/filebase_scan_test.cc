#include "input/filebase_scan.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/messages.h"
#include "gtest/gtest.h"
#include "input/conference.h"
#include "input/record_layout.h"
#include "platform/file.h"
#include "platform/testing/file_faults.h"
#include "stats/area_table.h"
#include "tests/board_files.h"
#include "tests/console_script.h"
#include "tests/open_board.h"
#include "tests/output_capture.h"

namespace {

// The scan's progress on the console, as a listing shows it.
constexpr ScanProgress kShown = {show_scan_start, show_scan_progress,
                                 show_scan_end};

struct Counters {
  int64_t bytes, files, downloads;
  bool operator==(const Counters& o) const {
    return bytes == o.bytes && files == o.files && downloads == o.downloads;
  }
};

std::ostream& operator<<(std::ostream& out, const Counters& c) {
  return out << "{" << c.bytes << ", " << c.files << ", " << c.downloads << "}";
}

struct Scanned {
  std::vector<Counters> counters;
  std::vector<ConsoleOp> console;
};

std::vector<Counters> counters_of(const AreaTable& table) {
  std::vector<Counters> counters;
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& e = table.entries[i];
    counters.push_back({e.bytes, e.files, e.downloads});
  }
  return counters;
}

// Scans with `shares` shares from a file of a single record on (1: on one
// thread, as small files are).
Scanned scan(const std::vector<std::string>& slots, const std::string& filebase,
             int64_t record_count, int shares = 1) {
  BoardFiles board;
  board.conference_data = conference_record("C", slots);
  board.filebase = filebase;
  OpenBoard opened(board);
  EXPECT_EQ(opened.status, 0);
  OutputCapture output;
  Run& run = *opened.run;
  const ScanSharing sharing{shares > 1 ? 1 : INT64_MAX, shares};
  read_conference(&run.files.conference_data, 0, &run.conference, &run.areas);
  recorder_take();
  scan_filebase(&run.files.filebase, record_count,
                ScanInto{&run.areas, nullptr, false}, &run.scan, sharing,
                &kShown);
  Scanned scanned;
  scanned.console = recorder_take();
  scanned.counters = counters_of(run.areas);
  return scanned;
}

TEST(ScanFilebaseTest, AddsEachRecordToTheFirstEntryOfItsCode) {
  const std::string filebase =
      filebase_record(1000, 3, "GAME") +
      filebase_record(500, 65535, "AB") +  // 65535 is one download less
      filebase_record(70, 2, "AB  ") +
      filebase_record(4000000000u, 1, "GAME") +  // sizes are unsigned
      filebase_record(9, 9, "OTHR") +            // another conference's area
      filebase_record(9, 9, "GAMES") +           // five characters: no match
      filebase_record(9, 9, "game") +            // case counts
      filebase_record(9, 9, "") +                // empty: four blanks
      filebase_record(8, 1, "DUP") +
      filebase_record(9, 9, std::string(471, 'G'));  // no NUL in the record
  const Scanned scanned =
      scan({"GAME", "AB", "DUP", "DUP ", "    "}, filebase, 10);
  EXPECT_EQ(scanned.counters, (std::vector<Counters>{
                                  {4000001000, 2, 4},
                                  {570, 2, 1},
                                  {8, 1, 1},
                                  {0, 0, 0},  // a second DUP never counts
                                  {9, 1, 9},
                              }));
}

TEST(ScanFilebaseTest, ManyLargeFilesDoNotWrap) {
  std::string filebase;
  for (int i = 0; i < 3000; ++i)
    filebase += filebase_record(4294967295u, 32767, "BIG");
  const Scanned scanned = scan({"BIG", "X"}, filebase, 3000);
  EXPECT_EQ(scanned.counters[0],
            (Counters{3000 * 4294967295LL, 3000, 3000 * 32767LL}));
}

std::string records(int count) { return filebase_records(count, "X", 1); }

// The start line and the closing line are texts; every line between them is
// a progress text, which a log leaves out.
std::vector<ConsoleOp> progress(const std::vector<std::string>& lines) {
  std::vector<ConsoleOp> ops = {{OpKind::kForeground, 14, ""}};
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool between = i > 0 && i + 1 < lines.size();
    ops.push_back({between ? OpKind::kProgress : OpKind::kText, 0, lines[i]});
  }
  return merged(ops);
}

TEST(ScanFilebaseTest, ShowsProgressEveryHundredRecords) {
  const struct {
    std::string filebase;
    int64_t record_count;
    std::vector<std::string> lines;
  } cases[] = {
      {records(250),
       250,
       {"#    0/ 250 files -  0% processed...\r",
        "#  100/ 250 files - 40% processed...\r",
        "#  200/ 250 files - 80% processed...\r",
        "#  250/ 250 files - 100% processed...\n\r"}},
      {"",
       0,
       {"#    0/   0 files -  0% processed...\r",
        "#    0/   0 files - 100% processed...\n\r"}},
      // A trailing part of a record is not a record.
      {records(2) + std::string(566, 'x'),
       3,
       {"#    0/   3 files -  0% processed...\r",
        "#    2/   3 files - 100% processed...\n\r"}},
      // Percentages round half to even: 12.5 shows 12, 37.5 shows 38.
      {records(300),
       800,
       {"#    0/ 800 files -  0% processed...\r",
        "#  100/ 800 files - 12% processed...\r",
        "#  200/ 800 files - 25% processed...\r",
        "#  300/ 800 files - 38% processed...\r",
        "#  300/ 800 files - 100% processed...\n\r"}},
      // Records added after the count was taken are read too.
      {records(200),
       50,
       {"#    0/  50 files -  0% processed...\r",
        "#  100/  50 files - 200% processed...\r",
        "#  200/  50 files - 400% processed...\r",
        "#  200/  50 files - 100% processed...\n\r"}},
      // Measured empty but grown: no percentage can be taken of nothing.
      {records(100),
       0,
       {"#    0/   0 files -  0% processed...\r",
        "#  100/   0 files -  0% processed...\r",
        "#  100/   0 files - 100% processed...\n\r"}},
  };
  for (const auto& c : cases) {
    const Scanned scanned = scan({"X", "Y"}, c.filebase, c.record_count);
    EXPECT_EQ(scanned.console, progress(c.lines)) << describe(scanned.console);
  }
}

// Many blocks of records: a progress text for each hundred, whatever block
// the hundredth record falls in.
TEST(ScanFilebaseTest, ShowsProgressAcrossManyBlocks) {
  const Scanned scanned = scan({"X", "Y"}, records(10000), 10000);
  ASSERT_EQ(scanned.console.size(), 1u + 2u + 100u);
  EXPECT_EQ(scanned.console[1].text, "#    0/10000 files -  0% processed...\r");
  EXPECT_EQ(scanned.console[50].kind, OpKind::kProgress);
  EXPECT_EQ(scanned.console[51].text,
            "# 5000/10000 files - 50% processed...\r");
  EXPECT_EQ(scanned.console.back().text,
            "# 10000/10000 files - 100% processed...\n\r");
}

// The scan finds entries through an index of packed codes. Against the
// plain rule, on every code of up to six bytes over a small alphabet (NUL
// included, and no NUL at all after them): a record counts for the first
// entry whose code agrees with its code, blank-filled to four, in five
// bytes, a shared NUL ending the comparison early.
TEST(ScanFilebaseTest, TheIndexAgreesWithTheFiveByteComparison) {
  const std::string alphabet("AB \xFF\0", 5);
  std::vector<std::string> codes;
  for (size_t length = 0; length <= 6; ++length) {
    std::vector<size_t> digits(length, 0);
    for (;;) {
      std::string code;
      for (size_t d : digits) code += alphabet[d];
      codes.push_back(code);
      size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
  std::vector<std::string> slots = {
      "A",    "B",     "AB",    "A B",  "\xFF", "AB  ",
      "BBBB", "A",     "  ",    "ABAB", " A",   "\xFF\xFF\xFF\xFF",
      "B A ", "AAAAA", "ABABAB"};
  // A full table, so that searches run past occupied slots.
  for (int i = 0; slots.size() < kAreaSlotCount; ++i) {
    slots.push_back("C" + std::to_string(100 + i));
  }

  std::string filebase;
  for (size_t i = 0; i < codes.size(); ++i) {
    std::string record(kFilebaseRecordSize, 'Z');  // no NUL after the code
    record.replace(0, kFilebaseRecordSize,
                   filebase_record(static_cast<uint32_t>(i + 1), 1, "", 'Z'));
    record.replace(kFileAreaCodeOffset, codes[i].size(), codes[i]);
    if (codes[i].size() < 6)
      record[kFileAreaCodeOffset + codes[i].size()] = 'Z';
    filebase += record;
  }
  AreaTable table{};
  for (const std::string& slot : slots) {
    area_table_append(&table, slot.data(), slot.size());
  }
  ASSERT_EQ(table.count, kAreaSlotCount);

  std::vector<Counters> expected(slots.size(), Counters{0, 0, 0});
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string& raw =
        filebase.substr(i * kFilebaseRecordSize + kFileAreaCodeOffset,
                        kFilebaseRecordSize - kFileAreaCodeOffset);
    std::string code = raw.substr(0, raw.find('\0'));
    while (code.size() < 4) code += ' ';
    // The table's own statement of the rule, written as it reads.
    const int e = area_table_find_first(table, code.c_str());
    if (e >= 0) {
      expected[static_cast<size_t>(e)].bytes += static_cast<int64_t>(i + 1);
      expected[static_cast<size_t>(e)].files += 1;
      expected[static_cast<size_t>(e)].downloads += 1;
    }
  }

  // The buckets, and the entry-by-entry search that stands in for them when
  // no multiplier is left to try, agree with it.
  for (const int tries : {kMultiplierTries, 0}) {
    AreaTable counted_table = table;
    auto attribution = std::make_unique<Attribution>();
    prepare_attribution(attribution.get(), counted_table, tries);
    EXPECT_EQ(attribution->uses_buckets, tries > 0);
    attribute_records(attribution.get(),
                      reinterpret_cast<const unsigned char*>(filebase.data()),
                      codes.size());
    finish_attribution(attribution.get(), &counted_table);
    EXPECT_EQ(counters_of(counted_table), expected) << tries << " tries";
  }
  int64_t counted = 0;
  for (const Counters& c : expected) counted += c.files;
  EXPECT_GT(counted, 50);  // the alphabet reaches many of the entries
}

// Records of many codes, some of no entry, some of an entry listed twice,
// with sizes and downloads that differ from record to record.
std::string mixed_records(int count) {
  const char* const codes[] = {"A", "BB", "CCC", "DDDD", "EEEEE",
                               "",  "A",  "ZZ",  "BB",   "D"};
  std::string filebase;
  for (int i = 0; i < count; ++i) {
    filebase += filebase_record(static_cast<uint32_t>(1000 + 7 * i),
                                static_cast<uint16_t>(i % 5), codes[i % 10]);
  }
  return filebase;
}

// Read in shares by several threads, a scan counts and shows exactly what
// one thread does: for files of one record, around a block and a share's
// boundaries, with a trailing part of a record, and grown or shrunk since
// they were measured.
TEST(ParallelScanTest, SharesCountAndShowWhatOneThreadDoes) {
  const std::vector<std::string> slots = {"A", "BB", "CCC", "DDDD", "BB", "X"};
  const struct {
    int records;
    int64_t measured;
    std::string trailing;
  } cases[] = {
      {1, 1, ""},
      {2, 2, ""},
      {3, 3, ""},
      {191, 191, ""},
      {192, 192, ""},
      {193, 193, ""},
      {231, 231, ""},
      {232, 232, ""},
      {385, 385, "xyz"},
      {1000, 1000, ""},
      {1001, 1001, std::string(566, 'p')},
      {2310, 2310, ""},  // grown since it was measured
      {900, 500, ""},
      {2000, 1000, "tail"},
      // shrunk since: the shares past the end read nothing
      {300, 700, ""},
      {1, 9, ""},
  };
  for (const auto& c : cases) {
    const std::string filebase = mixed_records(c.records) + c.trailing;
    const Scanned single = scan(slots, filebase, c.measured);
    for (const int shares : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(c.records) + " records measured as " +
                   std::to_string(c.measured) + ", " + std::to_string(shares) +
                   " shares");
      const Scanned parallel = scan(slots, filebase, c.measured, shares);
      EXPECT_EQ(parallel.counters, single.counters);
      EXPECT_EQ(parallel.console, single.console) << describe(parallel.console);
    }
  }
}

// A filebase cut short while its shares are read: the share that meets the
// end early ends the scan there, though later shares read their records
// before the cut. The totals and the lines shown are those of the records
// before the end, as one thread reading the cut file shows them.
TEST(ParallelScanTest, AShareThatMeetsTheEndEarlyEndsTheScanThere) {
  const std::vector<std::string> slots = {"A", "BB", "CCC", "DDDD", "BB", "X"};
  // Four shares of 375 records; the first reads blocks of 231, the others
  // of 192. The end is met at the record `end`.
  for (const int end : {0, 231, 375, 567, 1125}) {
    SCOPED_TRACE("the end met at record " + std::to_string(end));
    file_fault_plan(FileFault{"FILES.DAT", FileOperation::kRead, 1,
                              kFileFaultEnd,
                              int64_t{end} * int64_t{kFilebaseRecordSize}});
    const Scanned parallel = scan(slots, mixed_records(1500), 1500, 4);
    file_faults_clear();
    const Scanned cut = scan(slots, mixed_records(end), 1500);
    EXPECT_EQ(parallel.counters, cut.counters);
    EXPECT_EQ(parallel.console, cut.console) << describe(parallel.console);
  }
}

// A read that fails in any share fails the scan: it says so with the
// read's error, shows no end, and the table keeps its counters.
TEST(ParallelScanTest, AFailedReadInAnyShareFailsTheScan) {
  for (const int nth : {1, 3, 6}) {
    BoardFiles board;
    board.conference_data = conference_record("C", {"A", "BB"});
    board.filebase = mixed_records(1500);
    OpenBoard opened(board);
    ASSERT_EQ(opened.status, 0);
    OutputCapture output;
    ::Run& run = *opened.run;
    read_conference(&run.files.conference_data, 0, &run.conference, &run.areas);
    recorder_take();
    // The file seam counts every thread's reads together.
    file_fault_plan(FileFault{"FILES.DAT", FileOperation::kRead, nth,
                              kFileInputOutputError});
    // Opened again, so that the file knows of the plan.
    file_close(&run.files.filebase);
    ASSERT_TRUE(file_open_read(&run.files.filebase,
                               (opened.directory / "FILES.DAT").c_str()));
    const ScanResult result = scan_filebase(
        &run.files.filebase, 1500, ScanInto{&run.areas, nullptr, false},
        &run.scan, ScanSharing{1, 4}, &kShown);
    file_faults_clear();
    std::string shown;
    for (const ConsoleOp& op : recorder_take()) shown += op.text;
    EXPECT_EQ(result.error, kFileInputOutputError) << nth;
    EXPECT_EQ(shown.find("100% processed"), std::string::npos) << shown;
    EXPECT_EQ(counters_of(run.areas),
              (std::vector<Counters>{{0, 0, 0}, {0, 0, 0}}));
  }
}

}  // namespace

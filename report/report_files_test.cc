#include "report/report_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/messages.h"
#include "gtest/gtest.h"
#include "platform/file.h"
#include "platform/testing/file_faults.h"
#include "stats/area_table.h"
#include "tests/area_rows.h"
#include "tests/board_files.h"

namespace {

// Writes a conference's reports in a fresh directory, as a run of it alone
// does in the current one: prepared, put in place, and what became of
// each file, one line each: "<fate> <name>", with the reason of one
// rewritten in place or of the one that failed.
struct Written {
  int status;
  int not_written;
  std::vector<std::string> fates;
  std::string plain;
  std::string ansi;
};

Written write_in(const TempDirectory& temp, int16_t conference,
                 const AreaTable& areas, char separator) {
  Written written;
  ReportRules rules{};
  rules.separator = separator;
  rules.directory = temp.path.c_str();
  static PreparedReports prepared;  // too large for a stack
  prepare_reports(ConferenceView{conference, "", &areas, sum_totals(areas)},
                  conference_set(Outputs{}, false), rules, &prepared);
  put_reports_in_place(&prepared);
  const SetResult result = reports_result(prepared);
  written.status = result.not_written == 0 ? 0 : 1;
  written.not_written = result.not_written;
  for (int i = 0; i < result.count; ++i) {
    const SetResult::File& file = result.files[i];
    static const char* const kFates[] = {"written", "unchanged", "not opened",
                                         "not written"};
    std::string line =
        kFates[static_cast<int>(file.fate)] + std::string(" ") + file.name;
    if (file.in_place) {
      line +=
          std::string(" in place: ") + in_place_reason(file.in_place_reason);
    }
    if (file.fate == FileFate::kNotOpened ||
        file.fate == FileFate::kNotWritten) {
      line += std::string(": ") + result.failure_reason;
    }
    written.fates.push_back(line);
  }
  const std::string number = std::to_string(conference);
  written.plain = read_file(temp / ("DIR" + number));
  written.ansi = read_file(temp / ("DIR" + number + "G"));
  return written;
}

std::vector<std::string> both_written(const std::string& number) {
  return {"written DIR" + number, "written DIR" + number + "G"};
}

// Four strings of 18 and one of 2 make the 74 characters of a rule. Spelt out here, so that a
// change of kRuleLength shows up as a difference.
const std::string kRule =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4";

TEST(WriteReportsTest, WritesBothTablesByteForByte) {
  AreaTable areas{};
  const char separator = ',';
  add_area(&areas, "GAME", "Games and utilities", 1234567, 12, 345);
  add_area(&areas, "HIDE", "", 5, 5, 5);
  add_area(&areas, "LONG", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 0, 12345678,
           -2);
  add_area(&areas, "NONE", "", 0, 0, 0);
  add_area(&areas, "NONE", "", 0, 0, 0);
  add_area(&areas, "MISC", "Misc", 999, 1, 1000);
  TempDirectory temp;
  write_file(temp / "DIR12", "an older listing");
  const Written written = write_in(temp, 12, areas, separator);
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.fates, both_written("12"));
  ASSERT_EQ(kRule.size(), 74u);

  EXPECT_EQ(written.plain,
            "  # \xBA                Title                \xBA  Files \xBA"
            "        Bytes \xBA    DLs\r\n" +
                kRule + "\r\n" +
                "  1 \xB3 Games and utilities                 \xB3     12 \xB3"
                "    1,234,567 \xB3    345\r\n"
                "  3 \xB3 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678 \xB3"
                "12,345,678 \xB3            0 \xB3     -2\r\n"
                "  6 \xB3 Misc                                \xB3      1 \xB3"
                "          999 \xB3  1,000\r\n" +
                kRule + "\r\n" +
                "Fylox v1.1 - Quillworks                   "
                "\xBA"
                "12,345,691 \xBA    1,235,566 \xBA  1,343\r\n ");

  EXPECT_EQ(written.ansi,
            "  \x1b[0;32m# \x1b[1;30m\xBA                \x1b[0;36mTitle"
            "                \x1b[1;30m\xBA  \x1b[0;31mFiles \x1b[1;30m\xBA"
            "        \x1b[0;35mBytes \x1b[1;30m\xBA    \x1b[1;34mDLs\r\n"
            "\x1b[1;30m" +
                kRule + "\r\n" +
                "\x1b[1;32m  1 \x1b[0m\xB3 \x1b[1;36mGames and utilities"
                "                 \x1b[0m\xB3\x1b[1;31m     12 \x1b[0m\xB3"
                "\x1b[1;35m    1,234,567 \x1b[0m\xB3\x1b[1;34m    345\r\n"
                "\x1b[1;32m  3 \x1b[0m\xB3 \x1b[1;36m"
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678 \x1b[0m\xB3"
                "\x1b[1;31m12,345,678 \x1b[0m\xB3"
                "\x1b[1;35m            0 \x1b[0m\xB3\x1b[1;34m     -2\r\n"
                "\x1b[1;32m  6 \x1b[0m\xB3 \x1b[1;36mMisc"
                "                                \x1b[0m\xB3"
                "\x1b[1;31m      1 \x1b[0m\xB3"
                "\x1b[1;35m          999 \x1b[0m\xB3\x1b[1;34m  1,000\r\n"
                "\x1b[1;30m" +
                kRule + "\r\n" +
                "\x1b[1;31mFylox v1.1 - Quillworks                   "
                "\x1b[1;30m\xBA\x1b[0;31m12,345,691 "
                "\x1b[1;30m\xBA\x1b[0;35m    1,235,566 "
                "\x1b[1;30m\xBA\x1b[0;34m  1,343\x1b[0m\r\n");
}

TEST(WriteReportsTest, WithoutTitledAreasOnlyTheFrameAndZeroTotals) {
  AreaTable areas{};
  const char separator = '.';
  add_area(&areas, "A", "", 3000, 3, 3);
  add_area(&areas, "B", "", 4000, 4, 4);
  TempDirectory temp;
  const Written written = write_in(temp, -3, areas, separator);
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.fates, both_written("-3"));
  EXPECT_EQ(written.plain,
            "  # \xBA                Title                \xBA  Files \xBA"
            "        Bytes \xBA    DLs\r\n" +
                kRule + "\r\n" + kRule + "\r\n" +
                "Fylox v1.1 - Quillworks                   "
                "\xBA      0 \xBA            0 \xBA      0\r\n ");
  EXPECT_EQ(written.ansi,
            "  \x1b[0;32m# \x1b[1;30m\xBA                \x1b[0;36mTitle"
            "                \x1b[1;30m\xBA  \x1b[0;31mFiles \x1b[1;30m\xBA"
            "        \x1b[0;35mBytes \x1b[1;30m\xBA    \x1b[1;34mDLs\r\n"
            "\x1b[1;30m" +
                kRule + "\r\n\x1b[1;30m" + kRule + "\r\n" +
                "\x1b[1;31mFylox v1.1 - Quillworks                   "
                "\x1b[1;30m\xBA\x1b[0;31m      0 "
                "\x1b[1;30m\xBA\x1b[0;35m            0 "
                "\x1b[1;30m\xBA\x1b[0;34m      0\x1b[0m\r\n");
}

TEST(WriteReportsTest, ALineEndSeparatorIsWrittenAsCrLf) {
  AreaTable areas{};
  const char separator = '\n';
  add_area(&areas, "A", "Big", 1500, 1, 2);
  add_area(&areas, "B", "", 0, 0, 0);
  TempDirectory temp;
  const Written written = write_in(temp, 1, areas, separator);
  // 1500 becomes 1, LF, 500, which counts as 5 characters, so 8 blanks pad it to the column's 13.
  // The CR is added only afterwards, as put_text writes the LF, and has no part in the width.
  EXPECT_NE(
      written.plain.find("  1 \xB3 Big" + std::string(32, ' ') +
                         " \xB3      1 \xB3        1\r\n500 \xB3      2\r\n"),
      std::string::npos);
}

// The superuser may write any file, but a report without write permission
// is still refused, as DOS refused a read-only one; when DIR<n>G is the one,
// the new DIR<n> stays.
TEST(WriteReportsTest, AReadOnlyReportIsRefusedAndKept) {
  for (const char* refused : {"DIR4", "DIR4G"}) {
    AreaTable areas{};
    const char separator = ',';
    add_area(&areas, "A", "Area", 1, 1, 1);
    add_area(&areas, "B", "", 0, 0, 0);
    TempDirectory temp;
    write_file(temp / refused, "kept");
    ::chmod((temp / refused).c_str(), 0444);
    const Written written = write_in(temp, 4, areas, separator);
    EXPECT_EQ(written.status, 1);
    std::vector<std::string> expected;
    if (std::string(refused) == "DIR4G") expected = {"written DIR4"};
    expected.push_back("not opened " + std::string(refused) +
                       ": permission denied");
    EXPECT_EQ(written.fates, expected);
    EXPECT_EQ(read_file(temp / refused), "kept");
    if (std::string(refused) == "DIR4G") {
      EXPECT_EQ(written.plain.substr(0, 4), "  # ");  // the new DIR4 stays
    }
  }
}

// DIR<n>G that is DIR<n>'s file, by a hard link or a symbolic link of
// either to the other, is refused with its own reason before it is locked
// or written: DIR<n> is written, DIR<n>G is not written a second time.
TEST(WriteReportsTest, ReportsThatAreOneFileAreRefused) {
  const struct {
    const char* link;    // made to name...
    const char* target;  // ...this file
    bool symbolic;
  } cases[] = {
    {"DIR4G", "DIR4", false},
#if !defined(_WIN32)
    {"DIR4G", "DIR4", true},
    {"DIR4", "DIR4G", true},
#endif
  };
#if !defined(_WIN32)
  ::alarm(30);  // locking one file twice would wait for ever
#endif
  for (const auto& c : cases) {
    AreaTable areas{};
    add_area(&areas, "A", "Area", 1, 1, 1);
    add_area(&areas, "B", "", 0, 0, 0);
    TempDirectory temp;
    write_file(temp / c.target, "old");
    std::error_code failed;
    if (c.symbolic) {
      std::filesystem::create_symlink(c.target, temp / c.link, failed);
    } else {
      std::filesystem::create_hard_link(temp / c.target, temp / c.link, failed);
    }
    ASSERT_FALSE(failed) << failed.message();
    const Written written = write_in(temp, 4, areas, ',');
    EXPECT_EQ(written.status, 1);
    // A hard link is a second name, which makes the report rewritten in
    // place, and said so.
    const std::vector<std::string> expected = {
        c.symbolic ? "written DIR4"
                   : "written DIR4 in place: it has other links",
        "not opened DIR4G: is the same file as DIR4"};
    EXPECT_EQ(written.fates, expected);
    EXPECT_EQ(written.plain.substr(0, 4), "  # ") << c.link;
    EXPECT_EQ(file_names_in(temp.path).size(), 2u) << "no temporary file left";
  }
#if !defined(_WIN32)
  ::alarm(0);
#endif
}

// The plan of a conference's reports follows the run's rules and changes
// nothing: a DIR<n>G that is DIR<n>'s file is refused as the run refuses
// it, and DIR<n>, with its second link, would be rewritten in place.
TEST(WriteReportsTest, APlanOfTheReportsFollowsTheRunsRules) {
  TempDirectory temp;
  write_file(temp / "DIR4", "old");
  std::error_code failed;
  std::filesystem::create_hard_link(temp / "DIR4", temp / "DIR4G", failed);
  ASSERT_FALSE(failed) << failed.message();
  write_file(temp / "DIR5", "old");
  ReportRules rules{};
  rules.directory = temp.path.c_str();
  PlannedReports linked;
  PlannedReports apart;
  const SetKinds reports = conference_set(Outputs{}, false);
  plan_conference_set(4, reports, rules, &linked);
  plan_conference_set(5, reports, rules, &apart);
  EXPECT_EQ(linked.plans[0].outcome, ReplacementOutcome::kInPlace);
  EXPECT_EQ(linked.plans[0].reason, ReplacementReason::kOtherLinks);
  EXPECT_EQ(linked.plans[1].outcome, ReplacementOutcome::kRefused);
  EXPECT_EQ(linked.plans[1].reason, ReplacementReason::kKept);
  EXPECT_STREQ(linked.plans[1].refusal, "is the same file as DIR4");
  EXPECT_EQ(apart.plans[0].outcome, ReplacementOutcome::kReplaced);
  EXPECT_EQ(apart.plans[1].outcome, ReplacementOutcome::kReplaced);
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR4", "DIR4G", "DIR5"}));
  EXPECT_EQ(read_file(temp / "DIR4"), "old");
}

// A write that fails, planned through the file layer's faults, is reported
// and the old file stays: the temporary file never takes its place.
TEST(WriteReportsTest, AFailedWriteIsReportedAndTheOldReportKept) {
  for (const char* failing : {"DIR4", "DIR4G"}) {
    AreaTable areas{};
    add_area(&areas, "A", "Area", 1, 1, 1);
    add_area(&areas, "B", "", 0, 0, 0);
    TempDirectory temp;
    write_file(temp / failing, "kept");
    file_fault_plan(
        FileFault{failing, FileOperation::kWrite, 1, kFileInputOutputError});
    const Written written = write_in(temp, 4, areas, ',');
    file_faults_clear();
    EXPECT_EQ(written.status, 1);
    std::vector<std::string> expected;
    if (std::string(failing) == "DIR4G") expected = {"written DIR4"};
    expected.push_back("not written " + std::string(failing) +
                       ": input/output error");
    EXPECT_EQ(written.fates, expected);
    // The one that failed and those after it, which it stops.
    EXPECT_EQ(written.not_written, std::string(failing) == "DIR4G" ? 1 : 2);
    EXPECT_EQ(read_file(temp / failing), "kept");
    EXPECT_EQ(file_names_in(temp.path).size(),
              std::string(failing) == "DIR4G" ? 2u : 1u);
  }
}

#if !defined(_WIN32)
// What "another run" does when DIR4G is about to be opened anew: it makes
// new files in the directory, as a run makes its temporaries, until one
// gets `g_number`, the number of the old DIR4 that the set compares DIR4G
// with, and puts it in place as DIR4G. Most file systems give a removed
// file's number to the next file made in its directory.
struct NumberSought {
  std::string directory;
  ino_t number;
  bool given;  // a new file got it
};
NumberSought g_sought;
constexpr int kFilesMade = 400;

// Makes up to `count` files named `stem`<k> in `directory`, stopping at the
// first whose number is `number`; the name of that one, or of the last.
std::string make_files_until(const std::string& directory,
                             const std::string& stem, ino_t number, int count,
                             bool* found) {
  *found = false;
  std::string made;
  for (int k = 0; k < count && !*found; ++k) {
    made = directory + "/" + stem + std::to_string(k);
    write_file(made, "another run's");
    struct stat info {};
    *found = ::stat(made.c_str(), &info) == 0 && info.st_ino == number;
  }
  return made;
}

void another_run_puts_dir4g(const char* path) {
  const std::string reopened = path;
  if (reopened.size() < 6 || reopened.substr(reopened.size() - 6) != "/DIR4G") {
    return;
  }
  const std::string made = make_files_until(
      g_sought.directory, "made", g_sought.number, kFilesMade, &g_sought.given);
  ::rename(made.c_str(), (g_sought.directory + "/DIR4G").c_str());
}

// With --keep-unchanged, each file of a set is compared with its old file
// and opened anew only where it differs, after the file before it let its
// old file go. Another run that put its own DIR4 in place meanwhile leaves
// that old DIR4 with no name, and the next file it makes (its DIR4G) could
// get the old DIR4's number: DIR4G, compared with the number the set noted
// for DIR4, was refused as "the same file as DIR4". The set holds the
// files it compares with as long as it lasts, so the number is no other
// file's, and both reports are written.
TEST(WriteReportsTest, ANumberAnotherRunsFileGetsIsNotTakenForTheOldReport) {
  const TempDirectory temp;
  // Whether this file system gives a removed file's number again at all;
  // one that never does (tmpfs) cannot show the fault.
  write_file(temp / "probe", "");
  struct stat probe {};
  ASSERT_EQ(::stat((temp / "probe").c_str(), &probe), 0);
  ASSERT_EQ(::unlink((temp / "probe").c_str()), 0);
  bool reused = false;
  make_files_until(temp.path, "probe", probe.st_ino, kFilesMade, &reused);
  for (const std::string& name : file_names_in(temp.path)) {
    ::unlink((temp / name).c_str());
  }
  if (!reused) GTEST_SKIP() << "this file system gives no number again";

  AreaTable areas{};
  add_area(&areas, "A", "Area", 1, 1, 1);
  add_area(&areas, "B", "", 0, 0, 0);
  const TempDirectory reference;
  const Written expected = write_in(reference, 4, areas, ',');
  write_file(temp / "DIR4", "old plain");
  write_file(temp / "DIR4G", "old ansi");
  struct stat old_plain {};
  ASSERT_EQ(::stat((temp / "DIR4").c_str(), &old_plain), 0);

  ReportRules rules{};
  rules.separator = ',';
  rules.directory = temp.path.c_str();
  rules.keep_unchanged = true;
  static PreparedReports prepared;  // too large for a stack
  open_reports(4, conference_set(Outputs{}, false), rules, &prepared);
  // Another run's DIR4 takes the old one's place.
  write_file(temp / "theirs", "another run's");
  ASSERT_EQ(::rename((temp / "theirs").c_str(), (temp / "DIR4").c_str()), 0);
  g_sought = NumberSought{temp.path, old_plain.st_ino, false};
  file_moment_plan(FileMoment::kReplacementReopening, another_run_puts_dir4g);
  fill_reports(ConferenceView{4, "", &areas, sum_totals(areas)}, &prepared);
  file_moment_plan(FileMoment::kReplacementReopening, nullptr);
  put_reports_in_place(&prepared);
  const SetResult result = reports_result(prepared);

  EXPECT_FALSE(g_sought.given) << "the old DIR4's number went to a new file";
  EXPECT_EQ(result.not_written, 0) << result.failure_reason;
  EXPECT_EQ(read_file(temp / "DIR4"), expected.plain);
  EXPECT_EQ(read_file(temp / "DIR4G"), expected.ansi);
}
#endif

#if !defined(_WIN32)
// Every failure of a report names its reason in the same words on every
// system: for what the system refuses, and for what the program refuses.
TEST(WriteReportsTest, EachFailureSaysWhy) {
  AreaTable areas{};
  add_area(&areas, "A", "Area", 1, 1, 1);
  add_area(&areas, "B", "", 0, 0, 0);
  const struct {
    int error;  // planned for the first write, or 0 for none
    void (*prepare)(const TempDirectory& temp);
    const char* line;
    const char* reason;
  } cases[] = {
      {ENOSPC, nullptr, "not written", "disk full"},
      {EFBIG, nullptr, "not written", "file too large"},
      {EROFS, nullptr, "not written", "read-only file system"},
      {EIO, nullptr, "not written", "input/output error"},
      {0,
       [](const TempDirectory& temp) {
         ::mkdir((temp / "DIR4").c_str(), 0755);
       },
       "not opened", "is a directory"},
      {0,
       [](const TempDirectory& temp) {
         ::symlink("/dev/null", (temp / "DIR4").c_str());
       },
       "not opened", "not a regular file"},
      {0,
       [](const TempDirectory& temp) {
         ::symlink("gone", (temp / "DIR4").c_str());
       },
       "not opened", "no such file"},
  };
  for (const auto& c : cases) {
    TempDirectory temp;
    if (c.prepare != nullptr) c.prepare(temp);
    if (c.error != 0) {
      file_fault_plan(FileFault{"DIR4", FileOperation::kWrite, 1, c.error});
    }
    const Written written = write_in(temp, 4, areas, ',');
    file_faults_clear();
    EXPECT_EQ(written.status, 1) << c.reason;
    EXPECT_EQ(written.fates, std::vector<std::string>{std::string(c.line) +
                                                      " DIR4: " + c.reason});
  }
}

#endif

// A plan measures the board's files as a run streams them: each measured
// size is the size of the file a run of the same rows writes, over many
// parts, for every kind the options add; measured again where files
// already up to date are kept, each is found up to date but one changed.
TEST(WriteReportsTest, TheBoardsFilesMeasureAsTheyAreWritten) {
  AreaTable areas{};
  add_area(&areas, "GAME", "Games & <utilities>", 1234567, 12, 345);
  add_area(&areas, "HIDE", "", 5, 5, 5);
  add_area(&areas, "MISC", "Misc \"quoted\"", 999, 1, -1000);
  const ConferenceTotals totals = sum_totals(areas);
  const SetKinds set = board_set(Outputs{true, true, true, true, false});
  ASSERT_EQ(set.count, 5);
  TempDirectory temp;
  ReportRules rules{};
  rules.separator = ',';
  rules.directory = temp.path.c_str();
  static BoardSet board;  // too large for a stack
  static BoardMeasure measure;
  static PlannedReports planned;
  const auto measure_board = [&](int64_t(&sizes)[kMostSetFiles],
                                 bool(&unchanged)[kMostSetFiles]) {
    plan_board_set(set, rules, &planned);
    measure_board_begin(set, rules, &measure);
    for (int16_t number = 0; number < 300; ++number) {
      measure_board_row(
          ConferenceView{number, "A conference <of> \"many\"", &areas, totals},
          &measure);
    }
    measure_board_end(&measure, planned, sizes, unchanged);
  };
  int64_t sizes[kMostSetFiles] = {};
  bool unchanged[kMostSetFiles] = {};
  measure_board(sizes, unchanged);
  open_board_files(set, rules, &board);
  for (int16_t number = 0; number < 300; ++number) {
    add_board_row(
        ConferenceView{number, "A conference <of> \"many\"", &areas, totals},
        &board);
  }
  end_board_files(&board);
  put_board_files_in_place(&board);
  ASSERT_EQ(board_files_result(board).not_written, 0);
  char names[kMostSetFiles][kReportNameSize];
  for (int i = 0; i < set.count; ++i) {
    board_file_name(set.kinds[i], names[i], sizeof names[i]);
    SCOPED_TRACE(names[i]);
    const std::string written = read_file(temp / names[i]);
    EXPECT_GT(written.size(), sizeof measure.parts[i]);
    EXPECT_EQ(sizes[i], static_cast<int64_t>(written.size()));
    EXPECT_FALSE(unchanged[i]) << "not compared";
  }
  // Compared: each is up to date; one changed in its last byte, one that
  // has grown by a byte, are not.
  rules.keep_unchanged = true;
  measure_board(sizes, unchanged);
  for (int i = 0; i < set.count; ++i) EXPECT_TRUE(unchanged[i]) << names[i];
  std::string changed = read_file(temp / names[1]);
  changed.back() ^= 1;
  write_file(temp / names[1], changed);
  write_file(temp / names[3], read_file(temp / names[3]) + "x");
  measure_board(sizes, unchanged);
  for (int i = 0; i < set.count; ++i) {
    EXPECT_EQ(unchanged[i], i != 1 && i != 3) << names[i];
  }
}

}  // namespace

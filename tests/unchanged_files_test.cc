// Runs with --keep-unchanged, end to end: a second run over the same board
// leaves every file as the first wrote it (times, inodes, the directory),
// makes none of the calls that write (watched with strace), rewrites only
// what changed, and still refuses what it would refuse without the option.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"

namespace {

// A board of `count` conferences of two areas each (A<n> and B<n>), with
// records in every area, beside a copy of the program.
void lay_out_board_of(const TempDirectory& dir, int count) {
  write_file(dir / "fylox", read_file(kBinary));
  ::chmod((dir / "fylox").c_str(), 0755);
  BoardFiles files;
  files.configuration =
      configuration_text(dir / "files.dat", dir / "conf.dat", ",\n");
  for (int n = 0; n < count; ++n) {
    const std::string a = "A" + std::to_string(n);
    const std::string b = "B" + std::to_string(n);
    files.areas += a + std::string(5 - a.size(), ' ') + "First\r\n";
    files.areas += b + std::string(5 - b.size(), ' ') + "Second\r\n";
    files.conference_data +=
        conference_record("Conference " + std::to_string(n), {a, b});
  }
  for (int i = 0; i < 2 * count; ++i) {
    const std::string code =
        (i % 2 == 0 ? "A" : "B") + std::to_string((i / 2) % count);
    files.filebase += filebase_record(1000 + i, i % 7, code);
  }
  lay_out_board(dir.path, files);
}

// `count` more records of conference `n`'s first area: its counts change.
void add_records(const TempDirectory& dir, int n, int count) {
  write_file(dir / "FILES.DAT",
             read_file(dir / "FILES.DAT") +
                 filebase_records(count, "A" + std::to_string(n), 77));
}

// What a file's stat says that a write, a rename or a read the system
// notes would change.
struct Stamp {
  ino_t inode;
  timespec modified, changed, accessed;
};

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
bool operator==(const Stamp& a, const Stamp& b) {
  return a.inode == b.inode && a.modified == b.modified &&
         a.changed == b.changed && a.accessed == b.accessed;
}
std::ostream& operator<<(std::ostream& out, const Stamp& s) {
  return out << "inode " << s.inode << " mtime " << s.modified.tv_sec << "."
             << s.modified.tv_nsec << " ctime " << s.changed.tv_sec << "."
             << s.changed.tv_nsec << " atime " << s.accessed.tv_sec << "."
             << s.accessed.tv_nsec;
}

Stamp stamp_of(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return {info.st_ino, info.st_mtim, info.st_ctim, info.st_atim};
}

Stamp directory_stamp_of(const std::string& path) {
  Stamp stamp = stamp_of(path);
  stamp.accessed = timespec{};
  return stamp;
}

// Every file of `directory`, with its stamp, and the directory's own under
// "." (but its access time: a run lists the directory for stale temporary
// files); each file's times first set an hour back (its access time no
// later than its change), so that anything that touches one shows.
std::map<std::string, Stamp> aged_stamps(const std::string& directory) {
  timespec hour_ago{};
  ::clock_gettime(CLOCK_REALTIME, &hour_ago);
  hour_ago.tv_sec -= 3600;
  const timespec times[] = {hour_ago, hour_ago};
  std::map<std::string, Stamp> stamps;
  for (const std::string& name : file_names_in(directory)) {
    const std::string path = directory + "/" + name;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    stamps[name] = stamp_of(path);
  }
  ::utimensat(AT_FDCWD, directory.c_str(), times, 0);
  stamps["."] = directory_stamp_of(directory);
  return stamps;
}

std::map<std::string, Stamp> stamps_now(const std::string& directory) {
  std::map<std::string, Stamp> stamps;
  for (const std::string& name : file_names_in(directory)) {
    stamps[name] = stamp_of(directory + "/" + name);
  }
  stamps["."] = directory_stamp_of(directory);
  return stamps;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The run's lines about its files, in order.
std::vector<std::string> file_lines(const std::string& log) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(log)) {
    if (contains(line, "File ") || contains(line, "Error")) {
      lines.push_back(line);
    }
  }
  return lines;
}

const char kUnchanged[] = "\xE2\x96\xA0 File unchanged - ";
const char kWritten[] = "\xE2\x96\xA0 File written successfully - ";

std::vector<std::string> each(const char* line,
                              const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (const std::string& name : names) lines.push_back(line + name);
  return lines;
}

std::vector<std::string> set_names(int count) {
  std::vector<std::string> names;
  for (int n = 0; n < count; ++n) {
    names.push_back("DIR" + std::to_string(n));
    names.push_back("DIR" + std::to_string(n) + "G");
  }
  for (const char* name : {"DIRALL", "DIRALLG", "DIRALL.json"}) {
    names.push_back(name);
  }
  return names;
}

// The calls by which a run would create, write, flush, rename, lock or
// remove a file, as strace names them in its log at `path`.
std::vector<std::string> writing_calls(const std::string& path) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(read_file(path))) {
    for (const char* call :
         {"rename", "fsync(", "fdatasync(", "sync_file_range(", "ftruncate(",
          "fallocate(", "flock(", "unlink", "fchown(", "fchmod(", "O_CREAT",
          "pwrite64(", "utimensat("}) {
      if (contains(line, call)) found.push_back(line);
    }
  }
  return found;
}

// The whole board twice, the second identical: every file left as it was
// (its inode and times, the directory's time), each said to be unchanged,
// the count saying so, and, watched with strace on 1,000 conferences,
// not one call that creates, writes, flushes, renames, truncates or locks a
// file. What the first wrote is what a run without the option writes.
TEST(UnchangedFilesTest, ASecondIdenticalRunLeavesEveryFileAsItWas) {
  constexpr int kConferences = 1000;
  const TempDirectory board;
  lay_out_board_of(board, kConferences);
  const std::vector<std::string> run = {board / "fylox", "--all", "--summary",
                                        "--json", "--keep-unchanged"};
  const TempDirectory display;
  ASSERT_TRUE(::mkdir((display / "shown").c_str(), 0755) == 0);
  const std::string shown = display / "shown";
  const ChildOutcome first = run_detached(run, shown);
  ASSERT_EQ(first.exit_code, 0) << first.standard_error;
  const std::string count_line =
      "\xE2\x89\xA1 2003 reports up to date for 1000 conferences: ";
  EXPECT_TRUE(contains(first.standard_error,
                       count_line + "2003 written, 0 unchanged\n"))
      << first.standard_error.substr(first.standard_error.size() - 300);
  const TempDirectory plain;
  ASSERT_EQ(run_detached({board / "fylox", "--all", "--summary", "--json"},
                         plain.path)
                .exit_code,
            0);
  ASSERT_EQ(file_names_in(shown), file_names_in(plain.path));
  for (const std::string& name : file_names_in(plain.path)) {
    ASSERT_EQ(read_file(shown + "/" + name), read_file(plain / name)) << name;
  }

  const std::map<std::string, Stamp> before = aged_stamps(shown);
  const std::string trace = display / "strace.log";
  std::vector<std::string> traced = {"/usr/bin/strace", "-f", "-qq",
                                     // LeakSanitizer cannot run under ptrace
                                     // and fails a traced sanitizer build.
                                     "-E", "ASAN_OPTIONS=detect_leaks=0", "-o",
                                     trace, "-e",
                                     "trace=%file,%desc,sync_file_range"};
  traced.insert(traced.end(), run.begin(), run.end());
  if (::access("/usr/bin/strace", X_OK) != 0) {
    FAIL() << "strace is needed (make test installs it)";
  }
  const ChildOutcome second = run_detached(traced, shown);
  ASSERT_EQ(second.exit_code, 0) << second.standard_error;
  EXPECT_EQ(file_lines(second.standard_error),
            each(kUnchanged, set_names(kConferences)));
  EXPECT_TRUE(contains(second.standard_error,
                       count_line + "0 written, 2003 unchanged\n"
                                    "\xE2\x89\xA1 Fylox completed\n"));
  EXPECT_EQ(writing_calls(trace), std::vector<std::string>{});
  EXPECT_EQ(stamps_now(shown), before);
}

// After one conference's counts change, its files and the board's are
// written and every other file is left as it was; a single run says its
// lines and no count. A file that would be refused is refused although it
// holds what would be written.
TEST(UnchangedFilesTest, OnlyWhatChangedIsWritten) {
  constexpr int kConferences = 6;
  const TempDirectory board;
  lay_out_board_of(board, kConferences);
  const TempDirectory display;
  const std::vector<std::string> run = {board / "fylox", "--all", "--summary",
                                        "--json", "--keep-unchanged"};
  ASSERT_EQ(run_detached(run, display.path).exit_code, 0);
  const std::map<std::string, Stamp> before = aged_stamps(display.path);

  add_records(board, 3, 5);
  const ChildOutcome outcome = run_detached(run, display.path);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  std::vector<std::string> expected =
      each(kUnchanged, {"DIR0", "DIR0G", "DIR1", "DIR1G", "DIR2", "DIR2G"});
  for (const std::string& line : each(kWritten, {"DIR3", "DIR3G"})) {
    expected.push_back(line);
  }
  for (const std::string& line :
       each(kUnchanged, {"DIR4", "DIR4G", "DIR5", "DIR5G"})) {
    expected.push_back(line);
  }
  for (const std::string& line :
       each(kWritten, {"DIRALL", "DIRALLG", "DIRALL.json"})) {
    expected.push_back(line);
  }
  EXPECT_EQ(file_lines(outcome.standard_error), expected);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "\xE2\x89\xA1 15 reports up to date for 6 conferences: "
                       "5 written, 10 unchanged\n"));
  const std::map<std::string, Stamp> after = stamps_now(display.path);
  for (const auto& [name, stamp] : before) {
    const bool rewritten = name == "." || name == "DIR3" || name == "DIR3G" ||
                           name.rfind("DIRALL", 0) == 0;
    EXPECT_EQ(after.at(name) == stamp, !rewritten) << name;
  }

  // One conference alone, twice: its lines, and no count.
  const TempDirectory single;
  ASSERT_EQ(
      run_detached({board / "fylox", "2", "--keep-unchanged"}, single.path)
          .exit_code,
      0);
  const ChildOutcome again =
      run_detached({board / "fylox", "2", "--keep-unchanged"}, single.path);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(file_lines(again.standard_error),
            each(kUnchanged, {"DIR2", "DIR2G"}));
  EXPECT_FALSE(contains(again.standard_error, "reports up to date"));

  // Read-only, it is refused as without the option, and its set stops.
  ::chmod((single / "DIR2").c_str(), 0444);
  const ChildOutcome refused =
      run_detached({board / "fylox", "2", "--keep-unchanged"}, single.path);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(contains(refused.standard_error,
                       "? Error opening file - DIR2\n  permission denied\n"
                       "\xE2\x96\xA0 Exiting\n"))
      << refused.standard_error;
}

}  // namespace

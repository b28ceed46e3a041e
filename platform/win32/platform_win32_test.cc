// The Windows platform layer, run under Wine by `make test-windows`.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/program_path.h"
#include "platform/system_log.h"
#include "platform/testing/file_faults.h"
#include "tests/board_files.h"

namespace {

TEST(Win32PlatformTest, ProgramPathIsTheModulesFullPath) {
  char path[kPathCapacity];
  ASSERT_TRUE(program_path(path, sizeof path, "typed"));
  const std::string text = path;
  EXPECT_EQ(text.substr(1, 2), ":\\");
  EXPECT_EQ(text.substr(text.size() - 21), "\\fylox_unit_tests.exe");
  char small[4];
  EXPECT_FALSE(program_path(small, sizeof small, "typed"));
  EXPECT_STREQ(small, "");
}

// The log: another program that holds it open for writing shares it, a
// second run finds it locked, and a run's lines land after the other
// program's.
TEST(Win32PlatformTest, TheLogIsSharedWithWritersAndLockedToRuns) {
  TempDirectory temp;
  const std::string path = temp / "fylox.log";
  write_file(path, "");
  const HANDLE writer =
      ::CreateFileA(path.c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  intptr_t run = -1;
  int error = 0;
  ASSERT_EQ(log_open_locked(path.c_str(), &run, &error), LogOpened::kOpened)
      << error;
  intptr_t second = -1;
  EXPECT_EQ(log_open_locked(path.c_str(), &second, &error), LogOpened::kHeld);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer, "other\n", 6, &written, nullptr));
  ASSERT_TRUE(system_log_write(run, "mine\n", 5, &error));
  system_log_close(run);
  ::CloseHandle(writer);
  EXPECT_EQ(read_file(path), "other\nmine\n");
  EXPECT_EQ(log_open_locked(path.c_str(), &second, &error), LogOpened::kOpened)
      << "free once the run closed it";
  system_log_close(second);
}

// The board keeps writing its files while the program reads them.
TEST(Win32PlatformTest, InputsAreSharedForReadingAndWriting) {
  TempDirectory temp;
  write_file(temp / "FILES.DAT", "0123456789");
  const std::string path = temp / "FILES.DAT";
  const HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  File file{};
  ASSERT_TRUE(file_open_read(&file, (temp / "files.dat").c_str()));
  // And a writer may still come while the program holds it.
  const HANDLE later = ::CreateFileA(path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(later, INVALID_HANDLE_VALUE);
  EXPECT_EQ(file_size(&file), 10);
  char buffer[16] = {};
  file_seek(&file, 8);
  EXPECT_EQ(file_read(&file, buffer, sizeof buffer), 2u);
  file_seek(&file, -5);
  EXPECT_EQ(file_read(&file, buffer, sizeof buffer), 0u);
  file_seek(&file, 0);
  EXPECT_EQ(file_read(&file, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_TRUE(file_close(&file));
  ::CloseHandle(later);
  ::CloseHandle(writer);
  EXPECT_FALSE(file_open_read(&file, temp.path.c_str()));  // a directory
  EXPECT_FALSE(file_open_read(&file, (temp / "missing").c_str()));
}

std::string reason_of(int error) {
  char reason[256];
  file_error_reason(error, reason, sizeof reason);
  return reason;
}

TEST(Win32PlatformTest, ReportsAreReplacedWholeOrNotAtAll) {
  TempDirectory temp;
  ASSERT_TRUE(replace_file(temp / "DIR1", "first"));
  ASSERT_TRUE(replace_file(temp / "DIR1", "second"));
  EXPECT_EQ(read_file(temp / "DIR1"), "second");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});

  // Until committed, the old file stands; a failed write keeps it.
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  ASSERT_TRUE(replacement_write(&file, "third", 5));
  EXPECT_EQ(read_file(temp / "DIR1"), "second");
  replacement_abandon(&file);
  file_fault_plan(FileFault{"DIR1", FileOperation::kWrite, 1, ERROR_DISK_FULL});
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  EXPECT_FALSE(replacement_write(&file, "third", 5));
  EXPECT_FALSE(replacement_commit(&file));
  file_faults_clear();
  EXPECT_EQ(reason_of(replacement_result(&file).error), "disk full");
  EXPECT_EQ(read_file(temp / "DIR1"), "second");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// A report with a second name is rewritten in place, so that both names
// show the new report, and says why; so is one a caller holds open past
// the retries.
TEST(Win32PlatformTest, AReportWithOtherLinksIsRewrittenInPlace) {
  TempDirectory temp;
  write_file(temp / "DIR1", "the old report, longer than the new");
  ASSERT_TRUE(::CreateHardLinkA((temp / "shown").c_str(),
                                (temp / "DIR1").c_str(), nullptr));
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  EXPECT_EQ(replacement_result(&file).reason, ReplacementReason::kOtherLinks);
  ASSERT_TRUE(replacement_write(&file, "new", 3));
  EXPECT_EQ(read_file(temp / "DIR1"), "the old report, longer than the new");
  ASSERT_TRUE(replacement_commit(&file));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(read_file(temp / "shown"), "new");
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR1", "shown"}));
}

// A rewrite in place whose write fails puts the old report back whole, its
// length too (the file was grown for the new content first), and says
// why: for a report with other links, and for one a caller holds open past
// the retries, whose new file then goes too.
TEST(Win32PlatformTest, ARewriteInPlaceThatFailsPutsTheOldReportBack) {
  const std::string content = "a new report, longer than the old";
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "held open");
    TempDirectory temp;
    write_file(temp / "DIR1", "old");
    std::vector<std::string> names = {"DIR1"};
    std::FILE* reader = nullptr;
    if (linked) {
      ASSERT_TRUE(::CreateHardLinkA((temp / "shown").c_str(),
                                    (temp / "DIR1").c_str(), nullptr));
      names.push_back("shown");
    } else {
      reader = std::fopen((temp / "DIR1").c_str(), "rb");
      ASSERT_NE(reader, nullptr);
    }
    // The rewrite's write is the report's first, or the one after the new
    // file's.
    file_fault_plan(FileFault{"DIR1", FileOperation::kWrite, linked ? 1 : 2,
                              ERROR_DISK_FULL});
    FileReplacement file;
    ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
    ASSERT_TRUE(replacement_write(&file, content.data(), content.size()));
    EXPECT_FALSE(replacement_commit(&file));
    file_faults_clear();
    if (reader != nullptr) std::fclose(reader);
    const ReplacementResult result = replacement_result(&file);
    EXPECT_TRUE(result.in_place);
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(reason_of(result.error), "disk full");
    EXPECT_EQ(read_file(temp / "DIR1"), "old");
    EXPECT_EQ(file_names_in(temp.path), names);
  }
}

// A report rewritten in place is locked while it is, against another run
// rewriting it: a lock that stays past about two seconds is reported, and
// the report kept.
TEST(Win32PlatformTest, AReportAnotherRunRewritesIsWaitedForThenRefused) {
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  ASSERT_TRUE(::CreateHardLinkA((temp / "shown").c_str(),
                                (temp / "DIR1").c_str(), nullptr));
  const HANDLE holder =
      ::CreateFileA((temp / "DIR1").c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.OffsetHigh = 0x7FFFFFFF;
  ASSERT_TRUE(::LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  // The plan foresees it, as long as the lock is held.
  ReplacementPlan plan;
  replacement_plan(&plan, (temp / "DIR1").c_str());
  EXPECT_EQ(plan.outcome, ReplacementOutcome::kRefused);
  EXPECT_STREQ(plan.refusal, "in use by another program");
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  ASSERT_TRUE(replacement_write(&file, "new", 3));
  EXPECT_FALSE(replacement_commit(&file));
  const ReplacementResult result = replacement_result(&file);
  EXPECT_TRUE(result.refused);
  EXPECT_STREQ(result.refusal, "in use by another program");
  EXPECT_EQ(read_file(temp / "DIR1"), "old");
  ::CloseHandle(holder);
  replacement_plan(&plan, (temp / "DIR1").c_str());
  EXPECT_EQ(plan.outcome, ReplacementOutcome::kInPlace);
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  ASSERT_TRUE(replacement_write(&file, "new", 3));
  EXPECT_TRUE(replacement_commit(&file));
  EXPECT_EQ(read_file(temp / "shown"), "new");
}

// A caller viewing the report holds it open; the run must still deliver the
// new report, in place when the file cannot be replaced.
TEST(Win32PlatformTest, AReportThatACallerIsReadingIsStillWritten) {
  TempDirectory temp;
  write_file(temp / "DIR1", "the old report, longer than the new");
  std::FILE* reader = std::fopen((temp / "DIR1").c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  replacement_write(&file, "new", 3);
  EXPECT_TRUE(replacement_commit(&file));
  EXPECT_EQ(replacement_result(&file).reason,
            ReplacementReason::kHeldByAnother);
  std::fclose(reader);
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// Failures name their reasons in the words of every system.
TEST(Win32PlatformTest, FailuresSayWhyInTheSameWords) {
  TempDirectory temp;
  std::filesystem::create_directory(temp / "folder");
  File file{};
  EXPECT_FALSE(file_open_read(&file, (temp / "missing").c_str()));
  EXPECT_EQ(reason_of(file.error), "no such file");
  EXPECT_FALSE(file_open_read(&file, (temp / "folder").c_str()));
  EXPECT_EQ(reason_of(file.error), "is a directory");

  // A report another program holds without sharing it.
  write_file(temp / "DIR1", "old");
  const HANDLE holder =
      ::CreateFileA((temp / "DIR1").c_str(), GENERIC_READ, 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  FileReplacement report;
  bool replaced = replacement_open(&report, (temp / "DIR1").c_str());
  if (replaced) {
    replacement_write(&report, "new", 3);
    replaced = replacement_commit(&report);
  }
  ::CloseHandle(holder);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(reason_of(replacement_result(&report).error),
            "in use by another program");
  EXPECT_EQ(read_file(temp / "DIR1"), "old");

  FileReplacement directory;
  EXPECT_FALSE(replacement_open(&directory, (temp / "folder").c_str()));
  EXPECT_EQ(reason_of(replacement_result(&directory).error), "is a directory");
}

// Standard output or error that is a disk file (`>>run.log`) is known by
// its identity, so that no report may be it; a pipe, a directory or any
// other stream is none.
TEST(Win32PlatformTest, AStandardStreamIsKnownWhenItIsADiskFile) {
  TempDirectory temp;
  write_file(temp / "run.log", "");
  const DWORD kShareAll =
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE log =
      ::CreateFileA((temp / "run.log").c_str(), GENERIC_WRITE, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE folder =
      ::CreateFileA(temp.path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  HANDLE pipe_out = nullptr;
  HANDLE pipe_in = nullptr;
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(::CreatePipe(&pipe_out, &pipe_in, nullptr, 0));
  FileIdentity expected{};
  ASSERT_TRUE(file_identity_at((temp / "run.log").c_str(), &expected));
  const struct {
    int stream;
    DWORD which;
  } streams[] = {{1, STD_OUTPUT_HANDLE}, {2, STD_ERROR_HANDLE}};
  for (const auto& s : streams) {
    SCOPED_TRACE(s.stream);
    const HANDLE saved = ::GetStdHandle(s.which);
    FileIdentity seen{};
    ::SetStdHandle(s.which, log);
    const bool known = file_identity_of_standard_stream(s.stream, &seen);
    FileIdentity other{};
    const bool any_other = file_identity_of_standard_stream(0, &other) ||
                           file_identity_of_standard_stream(3, &other);
    ::SetStdHandle(s.which, pipe_in);
    const bool pipe = file_identity_of_standard_stream(s.stream, &other);
    ::SetStdHandle(s.which, folder);
    const bool directory = file_identity_of_standard_stream(s.stream, &other);
    ::SetStdHandle(s.which, saved);
    EXPECT_TRUE(known);
    EXPECT_TRUE(same_file(seen, expected));
    EXPECT_FALSE(any_other);
    EXPECT_FALSE(pipe);
    EXPECT_FALSE(directory);
  }
  ::CloseHandle(pipe_out);
  ::CloseHandle(pipe_in);
  ::CloseHandle(folder);
  ::CloseHandle(log);
}

// A pipe is no board file: reading it could wait for ever.
TEST(Win32PlatformTest, OnlyDiskFilesAreOpened) {
  const char kPipe[] = "\\\\.\\pipe\\fylox-test-pipe";
  const HANDLE pipe = ::CreateNamedPipeA(
      kPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  File file{};
  EXPECT_FALSE(file_open_read(&file, kPipe));
  EXPECT_FALSE(file.open);
  ::CloseHandle(pipe);
}

// A read-only report's refusal is held by the report writer's test and
// end to end, on this system too.
TEST(Win32PlatformTest, ADirectoryIsNoReport) {
  TempDirectory temp;
  std::filesystem::create_directory(temp / "DIR2");
  FileReplacement file;
  EXPECT_FALSE(replacement_open(&file, (temp / "DIR2").c_str()));
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR2"});
}

// A report with a second hard link stays one file with it: rewritten in
// place, so that both names show the new report.
TEST(Win32PlatformTest, AReportWithAnotherHardLinkIsRewrittenInPlace) {
  TempDirectory temp;
  write_file(temp / "DIR1", "a longer old report");
  ASSERT_TRUE(::CreateHardLinkA((temp / "shown").c_str(),
                                (temp / "DIR1").c_str(), nullptr));
  ASSERT_TRUE(replace_file(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(read_file(temp / "shown"), "new");
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR1", "shown"}));
}

// The plan for a path foresees what opening it does, and creates nothing.
TEST(Win32PlatformTest, APlanForeseesWhatOpeningDoes) {
  TempDirectory temp;
  write_file(temp / "plain", "old");
  write_file(temp / "linked", "old");
  ASSERT_TRUE(::CreateHardLinkA((temp / "other").c_str(),
                                (temp / "linked").c_str(), nullptr));
  write_file(temp / "read-only", "old");
  ASSERT_TRUE(::SetFileAttributesA((temp / "read-only").c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  std::filesystem::create_directory(temp / "folder");
  const struct {
    const char* name;
    ReplacementOutcome outcome;
    ReplacementReason reason;
  } cases[] = {
      {"new", ReplacementOutcome::kReplaced, ReplacementReason::kNone},
      {"plain", ReplacementOutcome::kReplaced, ReplacementReason::kNone},
      {"linked", ReplacementOutcome::kInPlace, ReplacementReason::kOtherLinks},
      {"read-only", ReplacementOutcome::kRefused,
       ReplacementReason::kFileError},
      {"folder", ReplacementOutcome::kRefused, ReplacementReason::kFileError},
  };
  const std::vector<std::string> before = file_names_in(temp.path);
  for (const auto& c : cases) {
    ReplacementPlan plan;
    replacement_plan(&plan, (temp / c.name).c_str());
    EXPECT_EQ(plan.outcome, c.outcome) << c.name;
    EXPECT_EQ(plan.reason, c.reason) << c.name;
    EXPECT_EQ(file_names_in(temp.path), before) << c.name;
  }
  ::SetFileAttributesA((temp / "read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The write time of the file at `path`, in the system's ticks.
uint64_t written_at(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

// An old file that already holds the content is left as it was
// (SameContent::kKeep): also one a caller holds open, which is read shared
// and never waited for, and one with another link, which is not rewritten.
// Content that differs replaces it as without the option; a read-only
// file is refused whatever it holds.
TEST(Win32PlatformTest, AReportHoldingTheContentIsLeftAlone) {
  for (const char* held : {"free", "held", "linked"}) {
    TempDirectory temp;
    const std::string path = temp / "DIR1";
    write_file(path, "the report");
    if (std::string(held) == "linked") {
      ASSERT_TRUE(
          ::CreateHardLinkA((temp / "shown").c_str(), path.c_str(), nullptr));
    }
    std::FILE* reader =
        std::string(held) == "held" ? std::fopen(path.c_str(), "rb") : nullptr;
    const std::vector<std::string> names = file_names_in(temp.path);
    const uint64_t before = written_at(path);
    FileReplacement file;
    ASSERT_TRUE(
        replacement_open(&file, path.c_str(), nullptr, 0, SameContent::kKeep));
    EXPECT_EQ(file_names_in(temp.path), names) << held;
    ASSERT_TRUE(replacement_write(&file, "the report", 10));
    FileReplacement* files[] = {&file};
    EXPECT_EQ(replacement_commit_in_order(files, 1), 1) << held;
    const ReplacementResult result = replacement_result(&file);
    EXPECT_TRUE(result.unchanged) << held;
    EXPECT_FALSE(result.in_place) << held;
    if (reader != nullptr) std::fclose(reader);
    EXPECT_EQ(written_at(path), before) << held;
    EXPECT_EQ(file_names_in(temp.path), names) << held;
  }
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0,
                               SameContent::kKeep));
  ASSERT_TRUE(replacement_write(&file, "new", 3));
  ASSERT_TRUE(replacement_commit(&file));
  EXPECT_FALSE(replacement_result(&file).unchanged);
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
  ASSERT_TRUE(
      ::SetFileAttributesA((temp / "DIR1").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0,
                                SameContent::kKeep));
  ::SetFileAttributesA((temp / "DIR1").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Temporary files that a run ended by force left are removed once they are
// more than a day old: only of the program's own mark and with no other
// link, so that a sysop's copies of a report stay.
TEST(Win32PlatformTest, StaleTemporaryFilesAreRemoved) {
  TempDirectory temp;
  const char* const stale[] = {".DIR1.fylox-Ab3XyZ", ".OTHER.fylox-Ab3XyZ",
                               ".DIR1.812.3",        ".DIR1.backup",
                               ".DIR1.fylox-Linked", ".DIR1.fylox-Ab3Xy!"};
  for (const char* name : stale) write_file(temp / name, "stale");
  write_file(temp / ".DIR1.fylox-Fresh1", "fresh");
  ASSERT_TRUE(::CreateHardLinkA(
      (temp / "kept").c_str(), (temp / ".DIR1.fylox-Linked").c_str(), nullptr));
  for (const char* name : stale) {
    const HANDLE handle =
        ::CreateFileA((temp / name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 2ull * 24 * 60 * 60 * 10000000;
    const FILETIME old{t.LowPart, t.HighPart};
    ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &old));
    ::CloseHandle(handle);
  }
  replacement_remove_stale(temp.path.c_str(),
                           [](const char* name, size_t length) {
                             return std::string(name, length) == "DIR1";
                           });
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{
                ".DIR1.812.3", ".DIR1.backup", ".DIR1.fylox-Ab3Xy!",
                ".DIR1.fylox-Fresh1", ".DIR1.fylox-Linked",
                ".OTHER.fylox-Ab3XyZ", "kept"}));
}

}  // namespace

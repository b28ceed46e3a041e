#include "platform/file_replacement.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/interrupt.h"
#include "tests/board_files.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

bool replace(const std::string& path, const std::string& bytes) {
  FileReplacement file;
  if (!replacement_open(&file, path.c_str())) return false;
  replacement_write(&file, bytes.data(), bytes.size());
  return replacement_commit(&file);
}

TEST(FileReplacementTest, CreatesOrReplacesAndLeavesNothingBehind) {
  TempDirectory temp;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(replace(temp / "DIR1", "first"));
  EXPECT_EQ(read_file(temp / "DIR1"), "first");
  EXPECT_EQ(mode_of(temp / "DIR1"), 0644u);

  // A replaced file keeps its permissions.
  ::chmod((temp / "DIR1").c_str(), 0664);
  ASSERT_TRUE(replace(temp / "DIR1", "second"));
  EXPECT_EQ(read_file(temp / "DIR1"), "second");
  EXPECT_EQ(mode_of(temp / "DIR1"), 0664u);
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
  ::umask(mask);
}

TEST(FileReplacementTest, UntilCommittedTheOldFileStands) {
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  ASSERT_TRUE(replacement_write(&file, "new", 3));
  EXPECT_EQ(read_file(temp / "DIR1"), "old");
  EXPECT_EQ(file_names_in(temp.path).size(), 2u);
  ASSERT_TRUE(replacement_commit(&file));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
}

TEST(FileReplacementTest, AFailedWriteKeepsTheOldFile) {
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  file.failed = true;  // as after a write the disk refused
  EXPECT_FALSE(replacement_write(&file, "new", 3));
  EXPECT_FALSE(replacement_commit(&file));
  EXPECT_EQ(read_file(temp / "DIR1"), "old");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// The superuser may write any file, but a file without write permission is
// still refused, as DOS refused a read-only one.
TEST(FileReplacementTest, RefusesReadOnlyFilesAndDirectories) {
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  ::chmod((temp / "DIR1").c_str(), 0444);
  ::mkdir((temp / "DIR2").c_str(), 0755);
  ::symlink("nowhere/DIR3", (temp / "DIR3").c_str());
  for (const char* name : {"DIR1", "DIR2", "DIR3"}) {
    FileReplacement file;
    EXPECT_FALSE(replacement_open(&file, (temp / name).c_str())) << name;
  }
  EXPECT_EQ(read_file(temp / "DIR1"), "old");
  EXPECT_EQ(mode_of(temp / "DIR1"), 0444u);
  EXPECT_EQ(file_names_in(temp.path).size(), 3u);
}

TEST(FileReplacementTest, ALinkIsFollowedToTheFileItNames) {
  TempDirectory temp;
  ::mkdir((temp / "shown").c_str(), 0755);
  write_file(temp / "shown/DIR1", "old");
  ::symlink("shown/DIR1", (temp / "DIR1").c_str());
  ASSERT_TRUE(replace(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(temp / "shown/DIR1"), "new");
  struct stat info {};
  ASSERT_EQ(::lstat((temp / "DIR1").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(file_names_in(temp / "shown"), std::vector<std::string>{"DIR1"});
}

// A signal that ends the program while a report is being written takes the
// temporary file with it; the old report stays.
TEST(FileReplacementTest, AnInterruptRemovesTheUnfinishedFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    TempDirectory temp;
    write_file(temp / "DIR1", "old");
    const std::string path = temp / "DIR1";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      interrupt_handlers_install();
      FileReplacement file;
      if (!replacement_open(&file, path.c_str())) ::_exit(3);
      replacement_write(&file, "half", 4);
      ::raise(signal_number);
      ::_exit(4);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends it";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(read_file(temp / "DIR1"), "old");
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
  }
}

TEST(FileReplacementTest, AnUnwritableDirectoryIsRefused) {
  TempDirectory temp;
  FileReplacement file;
  EXPECT_FALSE(replacement_open(&file, (temp / "missing/DIR1").c_str()));
}

}  // namespace

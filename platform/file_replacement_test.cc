#include "platform/file_replacement.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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
      const rlimit no_core{0, 0};  // SIGQUIT would leave a core file
      ::setrlimit(RLIMIT_CORE, &no_core);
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

struct stat stat_of(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Run by the superuser from cron, a report must stay the board's: its
// owner, group and permission bits carry over to the new file.
TEST(FileReplacementTest, TheOldOwnerGroupAndModeCarryOver) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only the superuser can give files away";
  const struct {
    uid_t owner;
    gid_t group;
    mode_t mode;
  } cases[] = {{0, 65534, 0640}, {65534, 65534, 0600}, {0, 0, 0664}};
  for (const auto& c : cases) {
    TempDirectory temp;
    write_file(temp / "DIR1", "old");
    ASSERT_EQ(::chown((temp / "DIR1").c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod((temp / "DIR1").c_str(), c.mode), 0);
    const ino_t before = stat_of(temp / "DIR1").st_ino;
    ASSERT_TRUE(replace(temp / "DIR1", "new"));
    const struct stat after = stat_of(temp / "DIR1");
    EXPECT_EQ(read_file(temp / "DIR1"), "new");
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_NE(after.st_ino, before) << "replaced as a whole, not in place";
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
  }
}

// A file with other names is rewritten in place, so that every name shows
// the new report.
TEST(FileReplacementTest, AFileWithOtherLinksIsRewrittenInPlace) {
  TempDirectory temp;
  write_file(temp / "DIR1", "a longer old report");
  ASSERT_EQ(::link((temp / "DIR1").c_str(), (temp / "shown").c_str()), 0);
  const ino_t before = stat_of(temp / "DIR1").st_ino;
  ASSERT_TRUE(replace(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(read_file(temp / "shown"), "new");
  EXPECT_EQ(stat_of(temp / "DIR1").st_ino, before);
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR1", "shown"}));
}

// Another user may write the report but could not give a new file its
// owner: the old file is rewritten and stays the owner's.
TEST(FileReplacementTest, AFileWhoseOwnerCannotBeGivenIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  TempDirectory temp;
  ::chmod(temp.path.c_str(), 0777);
  write_file(temp / "DIR1", "old");
  ::chmod((temp / "DIR1").c_str(), 0666);
  const std::string path = temp / "DIR1";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(replace(path, "new") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(stat_of(path).st_uid, 0u);
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// Only a regular file is a report: a FIFO, a socket, a device or a
// directory under the report's name, directly or through a link, is
// refused and left as it is.
TEST(FileReplacementTest, ANameThatIsNoRegularFileIsRefused) {
  TempDirectory temp;
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0644), 0);
  ::mkdir((temp / "directory").c_str(), 0755);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                (temp / "socket").c_str());
  ASSERT_EQ(
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address),
      0);
  ::symlink("fifo", (temp / "to-fifo").c_str());
  // A device of the test's own, so that a fault could only harm a copy.
  std::vector<std::string> names = {"fifo", "directory", "socket", "to-fifo"};
  if (::mknod((temp / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    ::symlink("null", (temp / "device").c_str());
    names.insert(names.end(), {"null", "device"});
  }
  for (const std::string& name : names) {
    FileReplacement file;
    EXPECT_FALSE(replacement_open(&file, (temp / name).c_str())) << name;
  }
  ::close(listener);
  EXPECT_TRUE(S_ISFIFO(stat_of(temp / "fifo").st_mode));
  EXPECT_TRUE(S_ISSOCK(stat_of(temp / "socket").st_mode));
  if (names.size() > 4) {
    EXPECT_TRUE(S_ISCHR(stat_of(temp / "null").st_mode));
  }
  EXPECT_EQ(file_names_in(temp.path).size(), names.size())
      << "no temporary file left";
}

// In a shared sticky directory such as /tmp, a link is followed only when
// it is ours or the directory owner's, as the kernel's protected-link rule
// has it: a link that another user planted there would otherwise make the
// superuser overwrite a file in a directory only it may write.
TEST(FileReplacementTest, ALinkPlantedInASharedStickyDirectoryIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  TempDirectory temp;
  ::mkdir((temp / "shared").c_str(), 01777);
  ::chmod((temp / "shared").c_str(), 01777);
  ::mkdir((temp / "private").c_str(), 0700);
  write_file(temp / "private/secret", "root's");
  const struct {
    uid_t link_owner;
    bool followed;
  } cases[] = {{65534, false}, {0, true}};
  for (const auto& c : cases) {
    const std::string link = temp / "shared/DIR1";
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink((temp / "private/secret").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    EXPECT_EQ(replace(link, "new"), c.followed) << c.link_owner;
    EXPECT_EQ(read_file(temp / "private/secret"),
              c.followed ? "new" : "root's");
  }
  // The same link outside a sticky directory is followed.
  const std::string link = temp / "DIR1";
  ASSERT_EQ(::symlink((temp / "private/secret").c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  EXPECT_TRUE(replace(link, "third"));
  EXPECT_EQ(read_file(temp / "private/secret"), "third");
}

TEST(FileReplacementTest, AnUnwritableDirectoryIsRefused) {
  TempDirectory temp;
  FileReplacement file;
  EXPECT_FALSE(replacement_open(&file, (temp / "missing/DIR1").c_str()));
}

}  // namespace

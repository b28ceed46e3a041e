#include "platform/file_replacement.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/interrupt.h"
#include "platform/testing/file_faults.h"
#include "tests/board_files.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FileReplacementTest, CreatesOrReplacesAndLeavesNothingBehind) {
  TempDirectory temp;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(replace_file(temp / "DIR1", "first"));
  EXPECT_EQ(read_file(temp / "DIR1"), "first");
  EXPECT_EQ(mode_of(temp / "DIR1"), 0644u);

  // A replaced file keeps its permissions.
  ::chmod((temp / "DIR1").c_str(), 0664);
  ASSERT_TRUE(replace_file(temp / "DIR1", "second"));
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
  file_fault_plan(FileFault{"DIR1", FileOperation::kWrite, 1, EIO});
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str()));
  EXPECT_FALSE(replacement_write(&file, "new", 3));
  EXPECT_FALSE(replacement_commit(&file));
  file_faults_clear();
  EXPECT_EQ(replacement_result(&file).error, EIO);
  EXPECT_EQ(read_file(temp / "DIR1"), "old");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// A directory, or a link to nothing, is no report to replace; nothing is
// created beside it. (A read-only report's refusal is held by the report
// writer's test and end to end.)
TEST(FileReplacementTest, RefusesDirectoriesAndDanglingLinks) {
  TempDirectory temp;
  ::mkdir((temp / "DIR2").c_str(), 0755);
  ::symlink("nowhere/DIR3", (temp / "DIR3").c_str());
  for (const char* name : {"DIR2", "DIR3"}) {
    FileReplacement file;
    EXPECT_FALSE(replacement_open(&file, (temp / name).c_str())) << name;
  }
  EXPECT_EQ(file_names_in(temp.path).size(), 2u);
}

TEST(FileReplacementTest, ALinkIsFollowedToTheFileItNames) {
  TempDirectory temp;
  ::mkdir((temp / "shown").c_str(), 0755);
  write_file(temp / "shown/DIR1", "old");
  ::symlink("shown/DIR1", (temp / "DIR1").c_str());
  ASSERT_TRUE(replace_file(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(temp / "shown/DIR1"), "new");
  struct stat info {};
  ASSERT_EQ(::lstat((temp / "DIR1").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(file_names_in(temp / "shown"), std::vector<std::string>{"DIR1"});
}

// A signal that ends the program while reports are being written takes
// their temporary files with it; the old report stays.
TEST(FileReplacementTest, AnInterruptRemovesTheUnfinishedFile) {
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
        SIGPROF, SIGVTALRM, SIGRTMIN, SIGRTMAX}) {
    TempDirectory temp;
    write_file(temp / "DIR1", "old");
    const std::string path = temp / "DIR1";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit no_core{0, 0};  // SIGQUIT, SIGXCPU would leave a core
      ::setrlimit(RLIMIT_CORE, &no_core);
      interrupt_handlers_install();
      // Two at once, as the board-wide run has them: both go.
      FileReplacement file;
      FileReplacement second;
      if (!replacement_open(&file, path.c_str())) ::_exit(3);
      replacement_write(&file, "half", 4);
      if (!replacement_open(&second, (path + "G").c_str())) ::_exit(3);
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
    ASSERT_TRUE(replace_file(temp / "DIR1", "new"));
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
  ASSERT_TRUE(replace_file(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(read_file(temp / "shown"), "new");
  EXPECT_EQ(stat_of(temp / "DIR1").st_ino, before);
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR1", "shown"}));
}

// Another run puts its own DIR1 in place while this one replaces it, then
// makes DIR1G: the old DIR1, which only this run still knows, keeps its
// number, so DIR1G is never taken for it (a file system that hands a freed
// number to the next file made would otherwise do just that).
TEST(FileReplacementTest, AnOldFileReplacedMeanwhileIsNotTakenForTheNext) {
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  FileReplacement plain;
  ASSERT_TRUE(replacement_open(&plain, (temp / "DIR1").c_str()));
  const ReplacementResult opened = replacement_result(&plain);
  ASSERT_TRUE(opened.replaces);

  write_file(temp / "other", "another run's DIR1");
  ASSERT_EQ(::rename((temp / "other").c_str(), (temp / "DIR1").c_str()), 0);
  write_file(temp / "DIR1G", "another run's DIR1G");
  EXPECT_NE(static_cast<uint64_t>(stat_of(temp / "DIR1G").st_ino),
            opened.replaced.number);

  const KeptFile kept[] = {{opened.replaced, "is the same file as DIR1"}};
  FileReplacement colour;
  EXPECT_TRUE(replacement_open(&colour, (temp / "DIR1G").c_str(), kept, 1));
  replacement_abandon(&colour);
  replacement_abandon(&plain);
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR1", "DIR1G"}));
}

// Another run puts its own DIR1 under the name between this one's walk and
// its open, on the first try or on every one: the open begins again with
// the new file, and gives up after four, with words of its own rather than
// a stand-in error, the other run's file left as it put it. So alike when
// the old file is to be rewritten in place (it has another link) or
// compared first.
int g_walks = 0;
int g_replaced_walks = 0;

void put_another_runs_file(const char* path) {
  if (++g_walks > g_replaced_walks) return;
  const std::string other = std::string(path) + ".other";
  write_file(other, "another run's " + std::to_string(g_walks));
  ::rename(other.c_str(), path);
}

TEST(FileReplacementTest, ANameReplacedAtEveryTryIsRefusedInItsOwnWords) {
  struct Case {
    const char* what;
    bool linked;
    SameContent same;
  };
  const Case cases[] = {
      {"replaced", false, SameContent::kReplace},
      {"in place", true, SameContent::kReplace},
      {"compared", false, SameContent::kKeep},
  };
  for (const Case& c : cases) {
    for (const int replaced_walks : {1, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", replaced at " +
                   std::to_string(replaced_walks) + " walks");
      TempDirectory temp;
      write_file(temp / "DIR1", "old");
      std::vector<std::string> names = {"DIR1"};
      if (c.linked) {
        ASSERT_EQ(::link((temp / "DIR1").c_str(), (temp / "shown").c_str()), 0);
        names.push_back("shown");
      }
      g_walks = 0;
      g_replaced_walks = replaced_walks;
      file_moment_plan(FileMoment::kReplacementWalked, put_another_runs_file);
      FileReplacement file;
      const bool opened =
          replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0, c.same);
      file_moment_plan(FileMoment::kReplacementWalked, nullptr);
      const ReplacementResult result = replacement_result(&file);
      if (replaced_walks < 4) {
        ASSERT_TRUE(opened);
        EXPECT_EQ(g_walks, 2);
        ASSERT_TRUE(replacement_write(&file, "new", 3));
        ASSERT_TRUE(replacement_commit(&file));
        EXPECT_EQ(read_file(temp / "DIR1"), "new");
      } else {
        EXPECT_FALSE(opened);
        EXPECT_EQ(g_walks, 4);
        ASSERT_NE(result.refusal, nullptr);
        EXPECT_STREQ(result.refusal, kReplacedAtEveryTryRefusal);
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(read_file(temp / "DIR1"), "another run's 4");
      }
      if (c.linked) {
        EXPECT_EQ(read_file(temp / "shown"), "old");
      }
      EXPECT_EQ(file_names_in(temp.path), names);
    }
  }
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
    ::_exit(replace_file(path, "new") ? 0 : 1);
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
    EXPECT_EQ(replace_file(link, "new"), c.followed) << c.link_owner;
    EXPECT_EQ(read_file(temp / "private/secret"),
              c.followed ? "new" : "root's");
  }
  // A link planted in a directory higher up the path is held to the same
  // rule: the directory it stands for is not entered.
  ::unlink((temp / "shared/DIR1").c_str());
  const std::string through = temp / "shared/www";
  ASSERT_EQ(::symlink((temp / "private").c_str(), through.c_str()), 0);
  ASSERT_EQ(::lchown(through.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(replace_file(through + "/secret", "through"));
  EXPECT_EQ(read_file(temp / "private/secret"), "new");
}

// Outside a sticky directory, another user's link is followed only to that
// user's own file: a display directory someone else may write must not let
// them point a job of the superuser's at any file.
TEST(FileReplacementTest, AnotherUsersLinkLeadsOnlyToTheirOwnFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  TempDirectory temp;
  write_file(temp / "root-owned", "root's");
  write_file(temp / "theirs", "theirs");
  ASSERT_EQ(::chown((temp / "theirs").c_str(), 65534, 65534), 0);
  const struct {
    const char* target;
    bool followed;
  } cases[] = {{"root-owned", false}, {"theirs", true}};
  for (const auto& c : cases) {
    const std::string link = temp / "DIR1";
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(c.target, link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    FileReplacement file;
    const bool opened = replacement_open(&file, link.c_str());
    EXPECT_EQ(opened, c.followed) << c.target;
    if (opened) {
      replacement_write(&file, "new", 3);
      EXPECT_TRUE(replacement_commit(&file));
    } else {
      EXPECT_STREQ(replacement_result(&file).refusal,
                   "symbolic link not followed");
    }
  }
  EXPECT_EQ(read_file(temp / "root-owned"), "root's");
  EXPECT_EQ(read_file(temp / "theirs"), "new");
  EXPECT_EQ(stat_of(temp / "theirs").st_uid, 65534u);
}

// Another user who owns the display directory swaps two of their links in a
// loop, one to a file of theirs and one to root's, while root's runs go on:
// whichever link a run meets, it follows the text it read of that link to
// the link owner's own file, or refuses. A link to a directory alike.
TEST(FileReplacementTest, LinksSwappedMeanwhileNeverLeadToAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  TempDirectory temp;
  ::chmod(temp.path.c_str(), 0755);
  ::mkdir((temp / "victim").c_str(), 0700);
  write_file(temp / "victim/secret", "root's");
  write_file(temp / "victim/DIR1", "root's");
  ::mkdir((temp / "shown").c_str(), 0755);
  ::mkdir((temp / "shown/mine").c_str(), 0755);
  write_file(temp / "shown/theirs", "theirs");
  write_file(temp / "shown/mine/DIR1", "theirs");
  for (const char* name :
       {"shown", "shown/mine", "shown/theirs", "shown/mine/DIR1"}) {
    ASSERT_EQ(::chown((temp / name).c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* path;  // what the run writes
    const char* link;  // swapped with "shown/decoy"
    const char* theirs;
    const char* roots;
  } cases[] = {
      {"shown/DIR1", "shown/DIR1", "theirs", "../victim/secret"},
      {"shown/www/DIR1", "shown/www", "mine", "../victim"},
  };
  for (const auto& c : cases) {
    const std::string link = temp / c.link;
    const std::string decoy = temp / "shown/decoy";
    std::fflush(nullptr);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
          ::setuid(65534) != 0 || ::symlink(c.theirs, link.c_str()) != 0 ||
          ::symlink(c.roots, decoy.c_str()) != 0) {
        ::_exit(2);
      }
      for (;;) {
        ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, decoy.c_str(),
                    RENAME_EXCHANGE);
      }
    }
    ASSERT_GT(swapper, 0);
    while (::access(decoy.c_str(), F_OK) != 0) ::usleep(1000);
    int written = 0;
    for (int run = 0; run < 300; ++run) {
      FileReplacement file;
      if (replacement_open(&file, (temp / c.path).c_str())) {
        replacement_write(&file, "new", 3);
        written += replacement_commit(&file) ? 1 : 0;
      } else {
        EXPECT_STREQ(replacement_result(&file).refusal,
                     "symbolic link not followed")
            << c.path;
      }
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    EXPECT_EQ(read_file(temp / "victim/secret"), "root's") << c.path;
    EXPECT_EQ(read_file(temp / "victim/DIR1"), "root's") << c.path;
    EXPECT_EQ(file_names_in(temp / "victim"),
              (std::vector<std::string>{"DIR1", "secret"}));
    // Which way the swaps went depends on the machine's load, so the runs
    // above may all have been refused; once the swapping stops, the link to
    // the owner's own file must still be followed.
    char text[64] = {};
    if (::readlink(link.c_str(), text, sizeof text - 1) < 0 ||
        std::string(text) != c.theirs) {
      ASSERT_EQ(::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, decoy.c_str(),
                            RENAME_EXCHANGE),
                0);
    }
    FileReplacement file;
    ASSERT_TRUE(replacement_open(&file, (temp / c.path).c_str()))
        << "the link to their own file is still followed; " << written
        << " runs were written while it was swapped";
    replacement_write(&file, "new", 3);
    EXPECT_TRUE(replacement_commit(&file));
    ::unlink(link.c_str());
    ::unlink(decoy.c_str());
  }
}

// Runs `body` in a child process as user and group 65534; its result.
bool as_other_user(bool (*body)(const std::string&), const std::string& path) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0) {
      ::_exit(2);
    }
    ::_exit(body(path) ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A directory with the setgid bit gives its group to every file made in
// it; the new report must still get the old one's.
TEST(FileReplacementTest, ASetgidDirectoryDoesNotChangeTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second group";
  TempDirectory temp;
  ASSERT_EQ(::chown(temp.path.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(temp.path.c_str(), 02775), 0);
  write_file(temp / "DIR1", "old");
  ASSERT_EQ(::chown((temp / "DIR1").c_str(), 0, 0), 0);
  const ino_t before = stat_of(temp / "DIR1").st_ino;
  ASSERT_TRUE(replace_file(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(stat_of(temp / "DIR1").st_gid, 0u);
  EXPECT_NE(stat_of(temp / "DIR1").st_ino, before);
}

// A web server's or the board's own user may have been given the report by
// an access control list; that, and every other extended attribute, carries
// over to the new file.
TEST(FileReplacementTest, AccessListsAndExtendedAttributesCarryOver) {
  TempDirectory temp;
  const std::string path = temp / "DIR1";
  write_file(path, "old");
  ::chmod(path.c_str(), 0644);
  if (::setxattr(path.c_str(), "user.origin", "board", 5, 0) != 0) {
    GTEST_SKIP() << "no extended attributes here";
  }
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::r--, in the
  // system's form of an access list.
  const uint32_t acl[] = {2,          0x00060001, 0xFFFFFFFF, 0x00040002,
                          65534,      0x00040004, 0xFFFFFFFF, 0x00040010,
                          0xFFFFFFFF, 0x00040020, 0xFFFFFFFF};
  const bool with_acl = ::setxattr(path.c_str(), "system.posix_acl_access", acl,
                                   sizeof acl, 0) == 0;
  ASSERT_TRUE(replace_file(path, "new"));
  EXPECT_EQ(read_file(path), "new");
  char value[64] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 5);
  EXPECT_STREQ(value, "board");
  if (with_acl) {
    uint32_t kept[16] = {};
    ASSERT_EQ(
        ::getxattr(path.c_str(), "system.posix_acl_access", kept, sizeof kept),
        static_cast<ssize_t>(sizeof acl));
    EXPECT_EQ(std::memcmp(kept, acl, sizeof acl), 0);
  }
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// A directory's default access list is given to every file made in it. A
// report that had no access list of its own still has none once replaced,
// or the new file would let in whom the old one kept out; a new report
// gets the directory's, as any new file does.
TEST(FileReplacementTest, ADirectorysDefaultAccessListIsNotAddedToAReport) {
  TempDirectory temp;
  const std::string path = temp / "DIR1";
  write_file(path, "old");
  ::chmod(path.c_str(), 0640);
  // user::rw-, user:65534:rw-, group::r--, mask::rw-, other::---
  const uint32_t acl[] = {2,          0x00060001, 0xFFFFFFFF, 0x00060002,
                          65534,      0x00040004, 0xFFFFFFFF, 0x00060010,
                          0xFFFFFFFF, 0x00000020, 0xFFFFFFFF};
  if (::setxattr(temp.path.c_str(), "system.posix_acl_default", acl, sizeof acl,
                 0) != 0) {
    GTEST_SKIP() << "no access lists here";
  }
  ASSERT_TRUE(replace_file(path, "new"));
  ASSERT_TRUE(replace_file(temp / "DIR2", "new"));
  EXPECT_EQ(read_file(path), "new");
  EXPECT_LT(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0), 0);
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_GT(::getxattr((temp / "DIR2").c_str(), "system.posix_acl_access",
                       nullptr, 0),
            0);
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIR1", "DIR2"}));
}

// Without /proc (a chroot, a small container) the old file's attributes are
// still read, through a descriptor of it: the report is replaced as a
// whole, keeping them, not downgraded to a rewrite in place.
TEST(FileReplacementTest, WithoutProcAttributesStillCarryOver) {
  TempDirectory temp;
  const std::string path = temp / "DIR1";
  write_file(path, "old");
  if (::setxattr(path.c_str(), "user.origin", "board", 5, 0) != 0) {
    GTEST_SKIP() << "no extended attributes here";
  }
  const ino_t before = stat_of(path).st_ino;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0 ||
        ::access("/proc/self/fd", F_OK) == 0) {
      ::_exit(77);
    }
    ::_exit(replace_file(path, "new") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "/proc cannot be taken away";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_NE(stat_of(path).st_ino, before) << "rewritten in place";
  char value[16] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 5);
  EXPECT_STREQ(value, "board");
}

// A report its user may write, in a directory it may not: written in place,
// as any program writing to the file would.
TEST(FileReplacementTest, AWritableFileInADirectoryWeMayNotWriteIsRewritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  TempDirectory temp;
  ::chmod(temp.path.c_str(), 0755);
  write_file(temp / "DIR1", "old");
  ASSERT_EQ(::chown((temp / "DIR1").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(as_other_user(
      [](const std::string& path) { return replace_file(path, "new"); },
      temp / "DIR1"));
  EXPECT_EQ(read_file(temp / "DIR1"), "new");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
}

// Rewritten in place, a report whose new content would pass a file-size
// limit stays whole and the failure says why, also when the old report is
// already past the limit (as one set later leaves it), so that claiming
// room needs none: the limit is checked before the first byte is
// overwritten. Without a limit the same rewrite succeeds.
TEST(FileReplacementTest, InPlaceWithoutRoomTheOldFileStaysWhole) {
  const struct {
    rlim_t limit;
    int error;
  } cases[] = {{4096, EFBIG}, {RLIM_INFINITY, 0}};
  for (const auto& c : cases) {
    TempDirectory temp;
    const std::string path = temp / "DIR1";
    const std::string old(30000, 'o');
    write_file(path, old);
    ASSERT_EQ(::link(path.c_str(), (temp / "shown").c_str()), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.limit, c.limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const std::string bytes(40000, 'n');
      FileReplacement file;
      if (!replacement_open(&file, path.c_str())) ::_exit(3);
      if (replacement_result(&file).reason != ReplacementReason::kOtherLinks) {
        ::_exit(4);
      }
      const bool accepted =
          replacement_write(&file, bytes.data(), bytes.size());
      const bool committed = replacement_commit(&file);
      const int error = replacement_result(&file).error;
      if (c.error != 0) {
        ::_exit(!accepted && !committed && error == c.error ? 0 : 1);
      }
      ::_exit(accepted && committed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.limit << ": " << status;
    EXPECT_EQ(read_file(path), c.error != 0 ? old : std::string(40000, 'n'));
    EXPECT_EQ(read_file(temp / "shown"), read_file(path));
    EXPECT_EQ(file_names_in(temp.path),
              (std::vector<std::string>{"DIR1", "shown"}));
  }
}

// A report rewritten in place is locked meanwhile: a second run waits a
// while for a lock another program holds rather than mixing its content
// with the other's, and once the lock is given up in time, writes; a lock
// that stays is reported, and the report kept, rather than waited for for
// ever.
TEST(FileReplacementTest, InPlaceALockIsWaitedForABoundedTime) {
  for (const bool released : {true, false}) {
    TempDirectory temp;
    const std::string path = temp / "DIR1";
    write_file(path, "old");
    ASSERT_EQ(::link(path.c_str(), (temp / "shown").c_str()), 0);
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      // The lock is met at the commit, where the rewrite begins.
      FileReplacement file;
      if (!replacement_open(&file, path.c_str()) ||
          !replacement_write(&file, "new", 3)) {
        ::_exit(3);
      }
      if (replacement_commit(&file)) ::_exit(0);
      const ReplacementResult result = replacement_result(&file);
      ::_exit(
          result.refused && result.refusal != nullptr &&
                  std::strcmp(result.refusal, "in use by another program") == 0
              ? 2
              : 1);
    }
    ::usleep(300 * 1000);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "it did not wait";
    EXPECT_EQ(read_file(path), "old");
    if (released) ::flock(holder, LOCK_UN);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), released ? 0 : 2);
    EXPECT_EQ(read_file(path), released ? "new" : "old");
    ::close(holder);
  }
}

// The lease the test holds, and whether it lets the lease go when the
// system asks it to, as a file server caching a file for a client does.
int g_leased = -1;
volatile sig_atomic_t g_lets_go = 0;

void on_lease_break(int) {
  if (g_lets_go) ::fcntl(g_leased, F_SETLEASE, F_UNLCK);
}

// A file another program holds a lease on is not opened for writing at
// once: the holder is asked to let it go, and that is waited for as a lock
// is, then the file is written, or refused as in use, the old one kept.
TEST(FileReplacementTest, InPlaceALeaseIsWaitedForABoundedTime) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released);
    TempDirectory temp;
    const std::string path = temp / "DIR1";
    write_file(path, "old");
    ASSERT_EQ(::link(path.c_str(), (temp / "shown").c_str()), 0);
    g_leased = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(g_leased, 0);
    g_lets_go = released;
    ::signal(SIGIO, on_lease_break);
    if (::fcntl(g_leased, F_SETLEASE, F_RDLCK) != 0) {
      ::close(g_leased);
      ::signal(SIGIO, SIG_DFL);
      GTEST_SKIP() << "no leases here";
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      FileReplacement file;
      if (replacement_open(&file, path.c_str())) {
        replacement_write(&file, "new", 3);
        ::_exit(replacement_commit(&file) ? 0 : 1);
      }
      const char* refusal = replacement_result(&file).refusal;
      ::_exit(refusal != nullptr &&
                      std::strcmp(refusal, "in use by another program") == 0
                  ? 2
                  : 1);
    }
    int status = 0;
    pid_t ended = -1;
    do {
      ended = ::waitpid(child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), released ? 0 : 2);
    EXPECT_EQ(read_file(path), released ? "new" : "old");
    ::fcntl(g_leased, F_SETLEASE, F_UNLCK);
    ::close(g_leased);
    ::signal(SIGIO, SIG_DFL);
  }
}

// A link may name a file whose full path is about as long as the system
// takes: the temporary file beside it is made relative to its directory,
// so it needs no longer path.
TEST(FileReplacementTest, ALinkToAPathNearTheSystemsLimitIsFollowed) {
  TempDirectory temp;
  std::string target = temp.path;
  const std::string part(100, 'd');
  while (target.size() + part.size() + 1 < kPathCapacity - 150) {
    target += "/" + part;
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  }
  // The last directory brings the file's path to 4090 bytes, beyond which a
  // temporary name beside it would not fit a whole path.
  target += "/" + std::string(kPathCapacity - 6 - 6 - target.size(), 'e');
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  target += "/DIR1";
  ASSERT_EQ(target.size(), kPathCapacity - 6);
  write_file(target, "old");
  ASSERT_EQ(::symlink(target.c_str(), (temp / "DIR1").c_str()), 0);
  ASSERT_TRUE(replace_file(temp / "DIR1", "new"));
  EXPECT_EQ(read_file(target), "new");
}

// Reports are opened on two threads at once in a board-wide run: the umask
// is left as it was, however their opening meets, and a new file gets the
// bits it leaves.
TEST(FileReplacementTest, OpeningOnSeveralThreadsLeavesTheUmask) {
  TempDirectory temp;
  const mode_t mask = ::umask(027);
  std::vector<std::thread> threads;
  for (const char* name : {"DIR1", "DIR2", "DIR3"}) {
    const std::string path = temp / name;
    threads.emplace_back([path] {
      for (int n = 0; n < 3000; ++n) {
        FileReplacement file;
        if (replacement_open(&file, path.c_str())) {
          replacement_abandon(&file);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(::umask(mask), 027u);
  ::umask(027);
  EXPECT_TRUE(replace_file(temp / "DIR1", "new"));
  EXPECT_EQ(mode_of(temp / "DIR1"), 0640u);
  ::umask(mask);
}

// What replacement_open does with `path`: replaced, in place, or refused;
// whatever it opened is abandoned.
ReplacementOutcome outcome_of_opening(const std::string& path,
                                      const KeptFile* kept = nullptr,
                                      size_t kept_count = 0) {
  FileReplacement file;
  if (!replacement_open(&file, path.c_str(), kept, kept_count)) {
    return ReplacementOutcome::kRefused;
  }
  const bool in_place = replacement_result(&file).in_place;
  replacement_abandon(&file);
  return in_place ? ReplacementOutcome::kInPlace
                  : ReplacementOutcome::kReplaced;
}

// The plan for a path says what opening it does, and why, and changes
// nothing: no temporary file, no lock, the old file as it was.
TEST(FileReplacementTest, APlanForeseesWhatOpeningDoes) {
  TempDirectory temp;
  write_file(temp / "plain", "old");
  write_file(temp / "linked", "old");
  ASSERT_EQ(::link((temp / "linked").c_str(), (temp / "other").c_str()), 0);
  write_file(temp / "read-only", "old");
  ::chmod((temp / "read-only").c_str(), 0444);
  ::mkdir((temp / "folder").c_str(), 0755);
  ::symlink("gone", (temp / "dangling").c_str());
  write_file(temp / "input", "read");
  const struct stat input = stat_of(temp / "input");
  const KeptFile kept[] = {{{static_cast<uint64_t>(input.st_dev),
                             static_cast<uint64_t>(input.st_ino)},
                            "is an input file"}};
  const struct {
    const char* name;
    ReplacementOutcome outcome;
    ReplacementReason reason;
    int error;
    const char* refusal;
  } cases[] = {
      {"new", ReplacementOutcome::kReplaced, ReplacementReason::kNone, 0,
       nullptr},
      {"plain", ReplacementOutcome::kReplaced, ReplacementReason::kNone, 0,
       nullptr},
      {"linked", ReplacementOutcome::kInPlace, ReplacementReason::kOtherLinks,
       0, nullptr},
      {"read-only", ReplacementOutcome::kRefused, ReplacementReason::kFileError,
       EACCES, nullptr},
      {"folder", ReplacementOutcome::kRefused, ReplacementReason::kFileError,
       kFileIsDirectory, nullptr},
      {"dangling", ReplacementOutcome::kRefused, ReplacementReason::kFileError,
       ENOENT, nullptr},
      {"input", ReplacementOutcome::kRefused, ReplacementReason::kKept, 0,
       "is an input file"},
  };
  const std::vector<std::string> before = file_names_in(temp.path);
  for (const auto& c : cases) {
    const std::string path = temp / c.name;
    ReplacementPlan plan;
    replacement_plan(&plan, path.c_str(), kept, 1);
    EXPECT_EQ(plan.outcome, c.outcome) << c.name;
    EXPECT_EQ(plan.reason, c.reason) << c.name;
    EXPECT_EQ(plan.error, c.error) << c.name;
    if (c.refusal != nullptr) {
      EXPECT_STREQ(plan.refusal, c.refusal) << c.name;
    } else {
      EXPECT_EQ(plan.refusal, nullptr) << c.name;
    }
    EXPECT_EQ(file_names_in(temp.path), before) << c.name;
    EXPECT_EQ(plan.directory, temp.path) << c.name;
    EXPECT_EQ(outcome_of_opening(path, kept, 1), c.outcome) << c.name;
  }
  EXPECT_EQ(read_file(temp / "linked"), "old");
}

// A name too long for a temporary's whole form beside it (a link may name
// any file) is still replaced as a whole, new or old, as its plan says; a
// stale temporary of the cut form that such a name gets is cleared there.
TEST(FileReplacementTest, ANameNearTheSystemsLimitIsReplacedAsItsPlanSays) {
  TempDirectory temp;
  ::mkdir((temp / "shown").c_str(), 0755);
  const std::string old_name(NAME_MAX - 3, 'o');
  const std::string new_name(NAME_MAX, 'n');
  write_file(temp / ("shown/" + old_name), "old");
  ASSERT_EQ(::symlink(("shown/" + old_name).c_str(), (temp / "DIR1").c_str()),
            0);
  // The longest part of a name the mark and six letters leave room for.
  const std::string stale =
      "." + old_name.substr(0, NAME_MAX - 14) + ".fylox-Ab3XyZ";
  write_file(temp / ("shown/" + stale), "left");
  const timespec old_times[2] = {{::time(nullptr) - 2 * 86400, 0},
                                 {::time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(
      ::utimensat(AT_FDCWD, (temp / ("shown/" + stale)).c_str(), old_times, 0),
      0);
  for (const std::string& path :
       {temp / "DIR1", temp / ("shown/" + new_name)}) {
    ReplacementPlan plan;
    replacement_plan(&plan, path.c_str());
    EXPECT_EQ(plan.outcome, ReplacementOutcome::kReplaced) << path.size();
    EXPECT_EQ(outcome_of_opening(path), plan.outcome) << path.size();
    EXPECT_TRUE(replace_file(path, "new")) << path.size();
    EXPECT_EQ(read_file(path), "new");
  }
  EXPECT_EQ(file_names_in(temp / "shown"),
            (std::vector<std::string>{new_name, old_name}));
}

// Run as another user, the plan names the directory that user may not
// write, and the user: a new report there is refused, an existing one
// they may write is rewritten in place; another user's link to a file not
// of theirs is not followed.
TEST(FileReplacementTest, APlanNamesTheDirectoryAndTheUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  TempDirectory temp;
  ::chmod(temp.path.c_str(), 0755);
  ::mkdir((temp / "shown").c_str(), 0755);
  write_file(temp / "shown/theirs", "old");
  ASSERT_EQ(::chown((temp / "shown/theirs").c_str(), 65534, 65534), 0);
  write_file(temp / "roots", "root's");
  ASSERT_EQ(::symlink((temp / "roots").c_str(), (temp / "link").c_str()), 0);
  ASSERT_EQ(::lchown((temp / "link").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(as_other_user(
      [](const std::string& top) {
        const struct {
          const char* name;
          ReplacementOutcome outcome;
          ReplacementReason reason;
        } cases[] = {
            {"shown/new", ReplacementOutcome::kRefused,
             ReplacementReason::kDirectoryNotWritable},
            {"shown/theirs", ReplacementOutcome::kInPlace,
             ReplacementReason::kDirectoryNotWritable},
        };
        bool right = true;
        for (const auto& c : cases) {
          const std::string path = top + "/" + c.name;
          ReplacementPlan plan;
          replacement_plan(&plan, path.c_str());
          right &= plan.outcome == c.outcome && plan.reason == c.reason &&
                   plan.error == EACCES && plan.directory == top + "/shown" &&
                   std::string(plan.user) == ::getpwuid(65534)->pw_name &&
                   outcome_of_opening(path) == c.outcome;
        }
        return right;
      },
      temp.path));
  ReplacementPlan plan;
  replacement_plan(&plan, (temp / "link").c_str());
  EXPECT_EQ(plan.outcome, ReplacementOutcome::kRefused);
  EXPECT_EQ(plan.reason, ReplacementReason::kLinkNotFollowed);
  EXPECT_STREQ(plan.refusal, "symbolic link not followed");
  EXPECT_EQ(read_file(temp / "shown/theirs"), "old");
  EXPECT_EQ(file_names_in(temp / "shown"), std::vector<std::string>{"theirs"});
}

// Out of descriptors, the walk says so rather than "no such file".
TEST(FileReplacementTest, AFailureOnTheWayCarriesItsOwnError) {
  TempDirectory temp;
  ::mkdir((temp / "shown").c_str(), 0755);
  const std::string path = temp / "shown/DIR1";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    const rlimit limit{static_cast<rlim_t>(lowest_free),
                       static_cast<rlim_t>(lowest_free)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    FileReplacement file;
    const bool opened = replacement_open(&file, path.c_str());
    ::_exit(!opened && replacement_result(&file).error == EMFILE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(file_names_in(temp / "shown"), std::vector<std::string>{});
}

// A current directory removed under the program takes no new report; the
// plan says so, as opening it fails, rather than that it would be created.
TEST(FileReplacementTest, ARemovedCurrentDirectoryIsPlannedAsRefused) {
  TempDirectory temp;
  const std::string gone = temp / "gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) ::_exit(2);
    ReplacementPlan plan;
    replacement_plan(&plan, "DIR1");
    FileReplacement file;
    const bool opened = replacement_open(&file, "DIR1");
    ::_exit(plan.outcome == ReplacementOutcome::kRefused &&
                    plan.error == ENOENT && !opened &&
                    replacement_result(&file).error == ENOENT
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FileReplacementTest, AnUnwritableDirectoryIsRefused) {
  TempDirectory temp;
  FileReplacement file;
  EXPECT_FALSE(replacement_open(&file, (temp / "missing/DIR1").c_str()));
}

}  // namespace

// An old file that may be left alone (SameContent::kKeep).

int open_descriptor_count() {
  return static_cast<int>(file_names_in("/proc/self/fd").size());
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Sets a file's (or directory's) access and change times an hour back,
// the access time no later than the change, so that a read the system
// would note, or any write, shows in them.
void age(const std::string& path) {
  timespec hour_ago{};
  ::clock_gettime(CLOCK_REALTIME, &hour_ago);
  hour_ago.tv_sec -= 3600;
  const timespec times[] = {hour_ago, hour_ago};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A file that already holds the content is left exactly as it was, whether
// it would be replaced or rewritten in place, and also where a link leads
// to it: no temporary file at any time, its times and its directory's as
// they were, and nothing left open.
TEST(FileReplacementTest, AFileHoldingTheContentIsLeftAlone) {
  const std::string content(40000, 'r');  // more than one piece compared
  const struct {
    const char* name;
    const char* linked;  // a hard link beside it (so rewritten in place)
    const char* shown;   // where a symbolic link DIR1 leads instead
  } cases[] = {{"replaced", nullptr, nullptr},
               {"in place", "copy", nullptr},
               {"through a link", nullptr, "shown"}};
  for (const auto& c : cases) {
    TempDirectory temp;
    std::string target = temp / "DIR1";
    if (c.shown != nullptr) {
      ::mkdir((temp / c.shown).c_str(), 0755);
      target = temp / c.shown + "/DIR1";
      ::symlink((std::string(c.shown) + "/DIR1").c_str(),
                (temp / "DIR1").c_str());
    }
    write_file(target, content);
    if (c.linked != nullptr) ::link(target.c_str(), (temp / c.linked).c_str());
    const std::string directory = target.substr(0, target.rfind('/'));
    age(target);
    age(directory);
    const std::vector<std::string> names = file_names_in(directory);
    const struct stat before = stat_of(target);
    const struct stat directory_before = stat_of(directory);
    const int descriptors = open_descriptor_count();

    FileReplacement file;
    ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0,
                                 SameContent::kKeep))
        << c.name;
    EXPECT_EQ(file_names_in(directory), names) << c.name;
    ASSERT_TRUE(replacement_write(&file, content.data(), content.size()));
    FileReplacement* files[] = {&file};
    EXPECT_EQ(replacement_commit_in_order(files, 1), 1) << c.name;
    EXPECT_TRUE(replacement_result(&file).unchanged) << c.name;
    EXPECT_FALSE(replacement_result(&file).in_place) << c.name;

    const struct stat after = stat_of(target);
    const struct stat directory_after = stat_of(directory);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_TRUE(same_time(after.st_mtim, before.st_mtim)) << c.name;
    EXPECT_TRUE(same_time(after.st_ctim, before.st_ctim)) << c.name;
    EXPECT_TRUE(same_time(after.st_atim, before.st_atim)) << c.name;
    EXPECT_TRUE(same_time(directory_after.st_mtim, directory_before.st_mtim))
        << c.name;
    EXPECT_EQ(file_names_in(directory), names) << c.name;
    EXPECT_EQ(open_descriptor_count(), descriptors) << c.name;
  }
}

// Content that differs from the old file's by a byte, or by its length,
// replaces it as without the option; only then is a temporary file made.
// An old file left alone is closed when the replacement is given up.
TEST(FileReplacementTest, AFileWhoseContentDiffersIsReplaced) {
  const struct {
    std::string old;
    std::string content;
  } cases[] = {{"report A", "report B"},
               {"report", "report "},
               {"report ", "report"},
               {"", "report"},
               {"report", ""}};
  for (const auto& c : cases) {
    TempDirectory temp;
    write_file(temp / "DIR1", c.old);
    const ino_t before = stat_of(temp / "DIR1").st_ino;
    FileReplacement file;
    ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0,
                                 SameContent::kKeep));
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
    ASSERT_TRUE(replacement_write(&file, c.content.data(), c.content.size()));
    EXPECT_EQ(file_names_in(temp.path).size(), 2u) << "the temporary file";
    ASSERT_TRUE(replacement_commit(&file));
    EXPECT_FALSE(replacement_result(&file).unchanged);
    EXPECT_EQ(read_file(temp / "DIR1"), c.content);
    EXPECT_NE(stat_of(temp / "DIR1").st_ino, before);
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
  }
  TempDirectory temp;
  write_file(temp / "DIR1", "old");
  const int descriptors = open_descriptor_count();
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0,
                               SameContent::kKeep));
  replacement_abandon(&file);
  EXPECT_EQ(open_descriptor_count(), descriptors);
  EXPECT_EQ(read_file(temp / "DIR1"), "old");
}

// What would be refused is refused, whatever the file holds: the option
// never lets a run pass that would fail without it.
TEST(FileReplacementTest, ARefusedFileIsRefusedEvenHoldingTheContent) {
  TempDirectory temp;
  write_file(temp / "DIR1", "same");
  ::chmod((temp / "DIR1").c_str(), 0444);
  write_file(temp / "DIR2", "same");
  FileIdentity input{};
  {
    File opened{};
    ASSERT_TRUE(file_open_read(&opened, (temp / "DIR2").c_str()));
    ASSERT_TRUE(file_identity(&opened, &input));
    file_close(&opened);
  }
  // A file kept twice is refused with the words of the first: the inputs
  // come before the reports.
  const KeptFile kept[] = {{input, "is an input file"},
                           {input, "is the same file as DIR1"}};
  FileReplacement read_only;
  EXPECT_FALSE(replacement_open(&read_only, (temp / "DIR1").c_str(), kept, 2,
                                SameContent::kKeep));
  EXPECT_EQ(replacement_result(&read_only).error, EACCES);
  FileReplacement an_input;
  EXPECT_FALSE(replacement_open(&an_input, (temp / "DIR2").c_str(), kept, 2,
                                SameContent::kKeep));
  EXPECT_STREQ(replacement_result(&an_input).refusal, "is an input file");
}

// Another writer changes the file after it was opened to be compared: by
// putting a file of its own under the name, or rewriting it where it is.
// What the name then holds is replaced, as without the option.
TEST(FileReplacementTest, AFileChangedMeanwhileIsReplaced) {
  for (const bool renamed : {true, false}) {
    TempDirectory temp;
    write_file(temp / "DIR1", "the report");
    FileReplacement file;
    ASSERT_TRUE(replacement_open(&file, (temp / "DIR1").c_str(), nullptr, 0,
                                 SameContent::kKeep));
    if (renamed) {
      write_file(temp / "other", "another run's");
      ASSERT_EQ(::rename((temp / "other").c_str(), (temp / "DIR1").c_str()), 0);
    } else {
      write_file(temp / "DIR1", "the r3port");
    }
    ASSERT_TRUE(replacement_write(&file, "the report", 10));
    ASSERT_TRUE(replacement_commit(&file));
    EXPECT_FALSE(replacement_result(&file).unchanged) << renamed;
    EXPECT_EQ(read_file(temp / "DIR1"), "the report") << renamed;
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIR1"});
  }
}

// Parts that match a file with other links leave it alone; at a difference
// it is refused as parts are without the option. Bytes the old file held
// when they matched, changed by another writer before they were copied,
// are not taken for the content: that file fails, the other's kept.
TEST(FileReplacementTest, PartsCopiedFromAnOldFileMustStillBeItsOwn) {
  {
    TempDirectory temp;
    write_file(temp / "DIRALL", "same");
    ASSERT_EQ(::link((temp / "DIRALL").c_str(), (temp / "copy").c_str()), 0);
    FileReplacement equal;
    ASSERT_TRUE(replacement_open(&equal, (temp / "DIRALL").c_str(), nullptr, 0,
                                 SameContent::kKeep));
    ASSERT_TRUE(replacement_write_part(&equal, "same", 4));
    ASSERT_TRUE(replacement_commit(&equal));
    EXPECT_TRUE(replacement_result(&equal).unchanged);
    FileReplacement differing;
    ASSERT_TRUE(replacement_open(&differing, (temp / "DIRALL").c_str(), nullptr,
                                 0, SameContent::kKeep));
    // A file of other links is rewritten in place: its parts, the equal
    // prefix copied from the old file among them, wait for the commit.
    ASSERT_TRUE(replacement_write_part(&differing, "sa", 2));
    EXPECT_TRUE(replacement_write_part(&differing, "ne", 2));
    EXPECT_TRUE(replacement_commit(&differing));
    EXPECT_TRUE(replacement_result(&differing).in_place);
    EXPECT_EQ(read_file(temp / "copy"), "sane");
    EXPECT_EQ(file_names_in(temp.path),
              (std::vector<std::string>{"DIRALL", "copy"}));
  }
  TempDirectory temp;
  write_file(temp / "DIRALL", "first|second|third");
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIRALL").c_str(), nullptr, 0,
                               SameContent::kKeep));
  ASSERT_TRUE(replacement_write_part(&file, "first|", 6));
  const int descriptor = ::open((temp / "DIRALL").c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::pwrite(descriptor, "F", 1, 0), 1);
  ::close(descriptor);
  EXPECT_FALSE(replacement_write_part(&file, "2nd", 3));
  EXPECT_FALSE(replacement_commit(&file));
  EXPECT_STREQ(replacement_result(&file).refusal,
               "changed by another program while it was compared");
  EXPECT_EQ(read_file(temp / "DIRALL"), "First|second|third");
  EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIRALL"});
}

// Parts that all matched, whose old file another run replaced before the
// commit, are what a run without the option would write: the name is
// replaced again, with the equal prefix read from the old file this run
// still holds (the rename only unlinked it). An old file written to
// before the commit fails it instead, and the new file made for the copy
// goes with it.
TEST(FileReplacementTest, AFileChangedBeforeTheCommitIsReplacedOrFails) {
  {
    TempDirectory temp;
    write_file(temp / "DIRALL", "same|parts");
    FileReplacement file;
    ASSERT_TRUE(replacement_open(&file, (temp / "DIRALL").c_str(), nullptr, 0,
                                 SameContent::kKeep));
    ASSERT_TRUE(replacement_write_part(&file, "same|", 5));
    ASSERT_TRUE(replacement_write_part(&file, "parts", 5));
    write_file(temp / "other", "another run's");
    ASSERT_EQ(::rename((temp / "other").c_str(), (temp / "DIRALL").c_str()), 0);
    FileReplacement* files[] = {&file};
    EXPECT_EQ(replacement_commit_in_order(files, 1), 1);
    EXPECT_FALSE(replacement_result(&file).unchanged);
    EXPECT_EQ(read_file(temp / "DIRALL"), "same|parts");
    EXPECT_EQ(file_names_in(temp.path), std::vector<std::string>{"DIRALL"});
  }
  TempDirectory temp;
  write_file(temp / "DIRALL", "same|parts");
  ASSERT_EQ(::link((temp / "DIRALL").c_str(), (temp / "kept").c_str()), 0);
  FileReplacement file;
  ASSERT_TRUE(replacement_open(&file, (temp / "DIRALL").c_str(), nullptr, 0,
                               SameContent::kKeep));
  ASSERT_TRUE(replacement_write_part(&file, "same|", 5));
  ASSERT_TRUE(replacement_write_part(&file, "parts", 5));
  // Another writer's bytes, and the name then put elsewhere: what the
  // old file holds is no longer what was compared.
  const int descriptor = ::open((temp / "DIRALL").c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::pwrite(descriptor, "S", 1, 0), 1);
  ::close(descriptor);
  write_file(temp / "other", "another run's");
  ASSERT_EQ(::rename((temp / "other").c_str(), (temp / "DIRALL").c_str()), 0);
  FileReplacement* files[] = {&file};
  EXPECT_EQ(replacement_commit_in_order(files, 1), 0);
  EXPECT_STREQ(replacement_result(&file).refusal,
               "changed by another program while it was compared");
  EXPECT_EQ(read_file(temp / "DIRALL"), "another run's");
  EXPECT_EQ(read_file(temp / "kept"), "Same|parts");
  EXPECT_EQ(file_names_in(temp.path),
            (std::vector<std::string>{"DIRALL", "kept"}));
}

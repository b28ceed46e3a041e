// The log file's system side on POSIX: the lock a second run meets, the
// file's mode, and what a held log gives of its tail.

#include "platform/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "platform/system_log.h"
#include "platform/testing/file_faults.h"
#include "tests/board_files.h"

namespace {

TEST(SystemLogTest, ASecondOpenFindsTheLogHeldAndAFreedOneTakesIt) {
  const TempDirectory dir;
  const std::string path = dir / "fylox.log";
  const mode_t umask_before = ::umask(027);
  intptr_t first = -1;
  int error = 0;
  ASSERT_EQ(log_open_locked(path.c_str(), &first, &error), LogOpened::kOpened);
  ::umask(umask_before);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "rw-rw-rw- less the umask";
  intptr_t second = -1;
  EXPECT_EQ(log_open_locked(path.c_str(), &second, &error), LogOpened::kHeld);
  EXPECT_EQ(error, EWOULDBLOCK);
  // The lock is flock's, which `flock FILE true` waits for.
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  // Appends land at the end, also after another writer's.
  ASSERT_TRUE(log_file_append_line(path.c_str(), "other\n"));
  ASSERT_TRUE(system_log_write(first, "mine\n", 5, &error));
  system_log_close(first);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "freed at its close";
  ::close(other);
  EXPECT_EQ(read_file(path), "other\nmine\n");
  // Read back from the end, a piece at a time.
  char piece[8];
  int64_t end = -1;
  EXPECT_EQ(
      std::string(piece, log_file_read_before(path.c_str(), &end, piece, 5)),
      "mine\n");
  EXPECT_EQ(end, 6);
  EXPECT_EQ(
      std::string(piece, log_file_read_before(path.c_str(), &end, piece, 8)),
      "other\n");
  EXPECT_EQ(end, 0);
  EXPECT_EQ(log_file_read_before(path.c_str(), &end, piece, 8), 0u);
}

TEST(SystemLogTest, ALogThatCannotBeOpenedSaysWhy) {
  const TempDirectory dir;
  intptr_t handle = -1;
  int error = 0;
  EXPECT_EQ(log_open_locked(dir.path.c_str(), &handle, &error),
            LogOpened::kOpenFailed);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(log_open_locked((dir / "gone/fylox.log").c_str(), &handle, &error),
            LogOpened::kOpenFailed);
  EXPECT_EQ(error, ENOENT);
  char piece[8];
  int64_t end = -1;
  EXPECT_EQ(
      log_file_read_before((dir / "none").c_str(), &end, piece, sizeof piece),
      0u);
}

// A link put in place of the log, to `g_target`, by the user `g_owner`
// (or by the running user where it is -1), between the walk of the log's
// path and the open of its last name, or before the walk.
std::string g_target;
int g_owner = -1;

void plant_link(const char* path) {
  ::unlink(path);
  ASSERT_EQ(::symlink(g_target.c_str(), path), 0);
  if (g_owner >= 0) {
    ASSERT_EQ(::lchown(path, g_owner, g_owner), 0);
  }
}

// The log's path is walked as a report's, and its last name opened from
// the directory the walk ended in without following a link: a link of
// another user's in a shared sticky directory is refused whether it was
// there before the walk or put in place of the log after it, and the
// superuser's file it names is not opened. A link of one's own is
// followed, to its file or to where a new log is made.
TEST(SystemLogTest, ALinkIsJudgedAsAReportsEvenIfPutThereAfterTheWalk) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  const struct {
    int owner;
    bool after_walk;
    bool target_exists;
    LogOpened opened;
  } cases[] = {
      {65534, false, true, LogOpened::kLinkNotFollowed},
      {65534, true, true, LogOpened::kLinkNotFollowed},
      {-1, true, true, LogOpened::kOpened},
      {-1, false, false, LogOpened::kOpened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << " " << c.after_walk);
    const TempDirectory dir;
    const std::string shared = dir / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    g_target = dir / "target";
    g_owner = c.owner;
    if (c.target_exists) write_file(g_target, "root's own\n");
    const std::string log = shared + "/night.log";
    if (c.after_walk) {
      write_file(log, "");
      file_moment_plan(FileMoment::kLogWalked, plant_link);
    } else {
      plant_link(log.c_str());
    }
    intptr_t handle = -1;
    int error = 0;
    EXPECT_EQ(log_open_locked(log.c_str(), &handle, &error), c.opened) << error;
    file_moment_plan(FileMoment::kLogWalked, nullptr);
    if (c.opened == LogOpened::kOpened) {
      ASSERT_TRUE(system_log_write(handle, "tonight\n", 8, &error));
      system_log_close(handle);
    }
    const std::string before = c.target_exists ? "root's own\n" : "";
    EXPECT_EQ(read_file(g_target),
              c.opened == LogOpened::kOpened ? before + "tonight\n" : before);
    // Reading a held log back (for its holder's start) walks it alike: the
    // file a refused link names is not read.
    char piece[64];
    int64_t end = -1;
    EXPECT_EQ(std::string(piece, log_file_read_before(log.c_str(), &end, piece,
                                                      sizeof piece)),
              c.opened == LogOpened::kOpened ? read_file(g_target) : "");
  }
}

// A rotation between the open and the lock, as logrotate's rename and
// create: the first `g_rotations` opens find the name renamed away.
int g_rotations = 0;

void rotate(const char* path) {
  if (g_rotations == 0) return;
  --g_rotations;
  const std::string rotated = std::string(path) + ".1";
  ASSERT_EQ(std::rename(path, rotated.c_str()), 0);
  write_file(path, "");
}

bool locked_by_another(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (fd >= 0) ::close(fd);
  return locked;
}

TEST(SystemLogTest, ALogRotatedBeforeItsLockIsOpenedAgain) {
  const TempDirectory dir;
  const std::string path = dir / "fylox.log";
  write_file(path, "last night\n");
  g_rotations = 1;
  file_moment_plan(FileMoment::kLogOpenedUnlocked, rotate);
  intptr_t handle = -1;
  int error = 0;
  EXPECT_EQ(log_open_locked(path.c_str(), &handle, &error), LogOpened::kOpened);
  // The lock, and what is written, are the new file's.
  EXPECT_TRUE(locked_by_another(path));
  EXPECT_FALSE(locked_by_another(path + ".1"));
  ASSERT_TRUE(system_log_write(handle, "tonight\n", 8, &error));
  system_log_close(handle);
  EXPECT_EQ(read_file(path), "tonight\n");
  EXPECT_EQ(read_file(path + ".1"), "last night\n");
  // Rotated at every open, it gives up rather than lock a file the name
  // no longer leads to.
  g_rotations = 1000;
  EXPECT_EQ(log_open_locked(path.c_str(), &handle, &error),
            LogOpened::kLockFailed);
  file_moment_plan(FileMoment::kLogOpenedUnlocked, nullptr);
}

}  // namespace

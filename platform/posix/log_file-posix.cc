// The log file's system calls on POSIX systems. The lock is flock's, the
// one `flock FILE command` takes, so that a rotation's script can wait for
// a run under way by the log's own lock.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/system_log.h"
#include "platform/testing/file_faults.h"

namespace {

constexpr int kAppend = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;

}  // namespace

const int kSystemLogRenamedAway = ESTALE;

LogOpened system_log_open_once(const char* path, intptr_t* handle, int* error) {
  // Opened without waiting: a FIFO that no program reads would otherwise
  // hold the run in its open for ever, every night. Its writes then wait
  // as any log's do.
  const int fd = ::open(path, kAppend | O_NONBLOCK, 0666);
  if (fd < 0) {
    *error = errno == ENXIO ? kFileNotRegular : errno;
    return LogOpened::kOpenFailed;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    *error = errno;
    ::close(fd);
    return LogOpened::kOpenFailed;
  }
  FYLOX_LOG_OPENED_UNLOCKED(path);
  int locked = 0;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    *error = errno;
    ::close(fd);
    return *error == EWOULDBLOCK ? LogOpened::kHeld : LogOpened::kLockFailed;
  }
  *handle = fd;
  return LogOpened::kOpened;
}

bool system_log_leads_to(const char* path, intptr_t handle) {
  struct stat named {};
  struct stat opened {};
  return ::stat(path, &named) == 0 &&
         ::fstat(static_cast<int>(handle), &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool system_log_write(intptr_t handle, const char* bytes, size_t length,
                      int* error) {
  while (length > 0) {
    const ssize_t n = ::write(static_cast<int>(handle), bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

intptr_t system_log_open_unlocked(const char* path) {
  return ::open(path, kAppend, 0666);
}

void system_log_close(intptr_t handle) { ::close(static_cast<int>(handle)); }

size_t system_log_read_before(const char* path, int64_t* end, char* out,
                              size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat status {};
  size_t used = 0;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const off_t last = *end < 0 || *end > status.st_size
                           ? status.st_size
                           : static_cast<off_t>(*end);
    const off_t start =
        last > static_cast<off_t>(size) ? last - static_cast<off_t>(size) : 0;
    size = static_cast<size_t>(last - start);
    *end = start;
    while (used < size) {
      const ssize_t n = ::pread(fd, out + used, size - used,
                                start + static_cast<off_t>(used));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      used += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return used;
}

// The log file's system calls on POSIX systems. Its open, which walks the
// path as a report's is walked, is Linux's (log_open-linux.cc).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/system_log.h"
#include "platform/testing/file_faults.h"

const int kSystemLogRenamedAway = ESTALE;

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

void system_log_close(intptr_t handle) { ::close(static_cast<int>(handle)); }

size_t system_log_read_before(const char* path, int64_t* end, char* out,
                              size_t size) {
  // Through the log's own walk: a link planted in a shared directory must
  // not make a run read another file.
  const int fd = static_cast<int>(system_log_open_to_read(path));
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

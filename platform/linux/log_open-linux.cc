// The log file's open on Linux: its path walked as a report's is, link by
// link (replacement_walk-linux.cc), and the file opened from the directory
// the walk ended in. The lock is flock's, the one `flock FILE command`
// takes, so that a rotation's script can wait for a run under way by the
// log's own lock.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/linux/file_replacement-linux.h"
#include "platform/system_log.h"
#include "platform/testing/file_faults.h"

namespace {

constexpr int kAppend = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;

// How many times the path is walked again when what its last name is
// changed between the walk and the open: each a link, or another file, put
// there meanwhile.
constexpr int kMostWalks = 8;

// What came of opening the log's path.
struct Walked {
  int descriptor;       // or -1
  const char* refusal;  // a link the walk does not follow
  int error;            // the system's number otherwise
};

// Opens `path` with `flags`, creating it with rw-rw-rw- less the umask,
// where the walk a report's path takes leads: a link of another user's is
// followed only where a report's would be (replacement_open). The last
// name is opened from the directory the walk ended in and never through a
// link, so a link put there after the walk is not followed: the open fails
// for it, and the walk, taken again, judges it. A file put there in place
// of the one the walk reached is walked again too. A link of one's own to
// a log not yet made is followed, and the log made where it points.
Walked open_walked(const char* path, int flags) {
  for (int attempt = 0; attempt < kMostWalks; ++attempt) {
    replacing::Replacement file{};
    file.directory = -1;
    file.held = -1;
    replacing::Reached reached{};
    if (!replacing::walk(&file, path, &reached, nullptr,
                         replacing::LinkedNew::kCreated)) {
      return Walked{-1, file.refusal, file.error};
    }
    const replacing::ReachedClosed closing(&reached);
    FYLOX_LOG_WALKED(path);
    const int descriptor =
        ::openat(file.directory, file.target_path, flags | O_NOFOLLOW, 0666);
    const int error = errno;
    // Refused for being a link (ELOOP; EACCES where the kernel's own rule
    // for a shared sticky directory refuses another's link first), the
    // name is walked again, which judges the link.
    struct stat named {};
    const bool link_now = descriptor < 0 &&
                          ::fstatat(file.directory, file.target_path, &named,
                                    AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(named.st_mode);
    ::close(file.directory);
    struct stat opened {};
    if (descriptor >= 0 &&
        (!reached.exists || (::fstat(descriptor, &opened) == 0 &&
                             opened.st_dev == reached.info.st_dev &&
                             opened.st_ino == reached.info.st_ino))) {
      return Walked{descriptor, nullptr, 0};
    }
    if (descriptor >= 0) {
      ::close(descriptor);
    } else if (!link_now) {
      return Walked{-1, nullptr, error};
    }
  }
  return Walked{-1, nullptr, ELOOP};
}

}  // namespace

LogOpened system_log_open_once(const char* path, intptr_t* handle, int* error) {
  // Opened without waiting: a FIFO that no program reads would otherwise
  // hold the run in its open for ever, every night. Its writes then wait
  // as any log's do.
  const Walked walked = open_walked(path, kAppend | O_NONBLOCK);
  if (walked.refusal != nullptr) return LogOpened::kLinkNotFollowed;
  const int fd = walked.descriptor;
  if (fd < 0) {
    *error = walked.error == ENXIO ? kFileNotRegular : walked.error;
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

intptr_t system_log_open_unlocked(const char* path) {
  return open_walked(path, kAppend).descriptor;
}

intptr_t system_log_open_to_read(const char* path) {
  // Without waiting, as the log's own open: a FIFO in its place would
  // otherwise hold the run here.
  return open_walked(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
      .descriptor;
}

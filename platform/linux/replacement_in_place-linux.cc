// A report rewritten in place: its open, its lock, and the rewrite at the
// commit.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/linux/file_replacement-linux.h"

namespace replacing {
namespace {

// How long a lock another program holds on a file to be rewritten in place
// is waited for, in tries a tenth of a second apart: about two seconds, as
// Windows waits for a file another program holds open.
constexpr int kLockTries = 20;

// Takes the lock of a file rewritten in place, waiting a bounded time for
// another holder; false with `file->refusal` set when it stayed taken.
bool lock_in_place(Replacement* file, int descriptor) {
  for (int attempt = 0;; ++attempt) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      file->error = errno;
      return false;
    }
    if (attempt == kLockTries) {
      file->refusal = "in use by another program";
      return false;
    }
    timespec pause{0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// Writes all of `size` bytes at `offset`; false with errno set when they
// could not all be written.
bool write_all_at(int descriptor, const char* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(descriptor, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Room for the whole new content of a file rewritten in place, claimed
// before a byte of the old content is touched. Where the file system has no
// call to claim it (the C library then reads and writes each block, which a
// file open for writing only does not allow), the new content's part beyond
// the old end is written first, the old content untouched. False, with the
// old file as it was, when there is no room.
bool claim_room(Replacement* file, off_t old_size) {
  const off_t size = static_cast<off_t>(file->size);
  if (size <= old_size) return true;
  const int error = ::posix_fallocate(file->handle, 0, size);
  if (error == 0) return true;
  if (error == EOPNOTSUPP || error == EINVAL || error == EBADF) {
    if (write_all_at(file->handle, file->content + old_size,
                     file->size - static_cast<size_t>(old_size), old_size)) {
      return true;
    }
    file->error = errno;
  } else {
    file->error = error;
  }
  // Whatever was claimed goes again; should that fail too, the old content
  // is still whole, only followed by room.
  if (::ftruncate(file->handle, old_size) != 0) {
  }
  file->failed = true;
  return false;
}

}  // namespace

// Opens the existing regular file `info` describes for rewriting, for
// `reason`. Opened without following a link and without waiting on a FIFO,
// then checked to be that same file, so that nothing swapped in meanwhile
// is written. Opened for reading too where it may be: the C library claims
// room on a file system without the call by reading each block first. It
// is locked at the commit (see rewrite_in_place), not here.
bool open_in_place(Replacement* file, const struct stat& info,
                   ReplacementReason reason) {
  file->in_place = true;
  file->reason = reason;
  const int flags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int descriptor = -1;
  // A file another program holds a lease on (a file server caching it for
  // a client) is not opened for writing at once: the open asks the holder
  // to let it go and, not waiting, fails with EWOULDBLOCK. It is tried
  // again as a lock is waited for, then refused as the lock is.
  for (int attempt = 0;; ++attempt) {
    descriptor = ::openat(file->directory, file->target_path, O_RDWR | flags);
    if (descriptor < 0 && errno == EACCES) {
      descriptor =
          ::openat(file->directory, file->target_path, O_WRONLY | flags);
    }
    if (descriptor >= 0 || errno != EWOULDBLOCK) break;
    if (attempt == kLockTries) {
      file->refusal = "in use by another program";
      return give_up(file);
    }
    timespec pause{0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  if (descriptor < 0) {
    file->error = errno;
    return give_up(file);
  }
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != info.st_dev || opened.st_ino != info.st_ino ||
      ::fcntl(descriptor, F_SETFL, 0) != 0) {
    file->error = kFileNotRegular;
    // Another file of the name is another run's new report, most likely:
    // the open begins again with it.
    file->changed = S_ISREG(opened.st_mode);
    ::close(descriptor);
    return give_up(file);
  }
  file->open = true;
  file->handle = descriptor;
  file->error = 0;  // whatever made the new file impossible
  return true;
}

// Rewrites the file in place with its content: the room claimed, the
// content written over the old, and the old tail cut off, all one step
// that a request to end the program waits for, since cut between, the file
// would be neither the old report nor the new.
//
// The lock is taken first and held until the descriptor is closed after
// the flush, so that two runs rewriting the same report never mix their
// content. It is taken here rather than at the open: two reports of one
// run may be one file (hard links of two conferences' reports), and the
// second, opened while the first waits for its commit, would otherwise
// wait for this run's own lock and be refused as held by another program
// whenever the commit came more than the wait later. Taken at the commit,
// the wait is only for another commit, which holds it for a moment.
bool rewrite_in_place(Replacement* file) {
  if (!lock_in_place(file, file->handle)) {
    file->refused = file->refusal != nullptr;
    file->failed = true;
    return false;
  }
  const InterruptStepScope step;
  if (!step.begun()) return fail(file, EINTR);
  struct stat info {};
  if (::fstat(file->handle, &info) != 0) return fail(file, errno);
  if (!claim_room(file, info.st_size)) return false;
  if (!write_all_at(file->handle, file->content, file->size, 0) ||
      ::ftruncate(file->handle, static_cast<off_t>(file->size)) != 0) {
    return fail(file, errno);
  }
  return true;
}

}  // namespace replacing

// A report rewritten in place: its open, its lock, and the rewrite at the
// commit.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/file_replacement-linux.h"

namespace replacing {
namespace {

// How long a lock another program holds on a file to be rewritten in place
// is waited for, in tries a tenth of a second apart: about two seconds, as
// Windows waits for a file another program holds open.
constexpr int kLockTries = 20;

// A write lock over the whole file, as fcntl takes it.
struct flock whole_file_lock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// The record lock of the open file description, where the kernel has one
// (OFD locks, Linux 3.15), else the process's own: either conflicts with
// another program's POSIX lock on the file, which flock's does not see.
int record_lock(int descriptor, int command_ofd, int command,
                struct flock* lock) {
  const int result = ::fcntl(descriptor, command_ofd, lock);
  if (result == 0 || errno != EINVAL) return result;
  return ::fcntl(descriptor, command, lock);
}

// Takes both locks another program may hold a report by, flock's and
// fcntl's; 0, EWOULDBLOCK while either is held by another, or the error.
int take_locks(int descriptor) {
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    return errno == EINTR ? EWOULDBLOCK : errno;
  }
  struct flock lock = whole_file_lock(F_WRLCK);
  if (record_lock(descriptor, F_OFD_SETLK, F_SETLK, &lock) == 0) return 0;
  const int error = errno;
  ::flock(descriptor, LOCK_UN);
  // A file system without record locks (some network ones) leaves flock's.
  if (error == ENOLCK) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : EWOULDBLOCK;
  }
  return error == EAGAIN || error == EACCES || error == EINTR ? EWOULDBLOCK
                                                              : error;
}

// Takes the lock of a file rewritten in place, waiting a bounded time for
// another holder; false with `file->refusal` set when it stayed taken.
bool lock_in_place(Replacement* file, int descriptor) {
  for (int attempt = 0;; ++attempt) {
    const int error = take_locks(descriptor);
    if (error == 0) return true;
    if (error != EWOULDBLOCK) {
      file->error = error;
      return false;
    }
    if (attempt == kLockTries) {
      file->refusal = kHeldByAnotherRefusal;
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

// Reads `size` bytes at the start of the file into `out`; false when they
// could not all be read (a file open for writing only, a read error).
bool read_all(int descriptor, char* out, size_t size) {
  off_t offset = 0;
  while (size > 0) {
    const ssize_t n = ::pread(descriptor, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// After a write of the rewrite failed: the old content it overwrote put
// back and the file cut to its old size, flushed. False when that failed
// too, or no old content was kept.
bool put_back(Replacement* file, const char* old, size_t kept, bool have_old,
              off_t old_size) {
  if (!have_old) return false;
  if (!write_all_at(file->handle, old, kept, 0) ||
      ::ftruncate(file->handle, old_size) != 0) {
    return false;
  }
  ::fdatasync(file->handle);
  return true;
}

}  // namespace

bool held_by_another(int directory, const char* target_path) {
  const int descriptor =
      ::openat(directory, target_path,
               O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  // flock has no question of its own: its lock is taken and given back at
  // once, which another program's holding it refuses.
  bool held = false;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
    ::flock(descriptor, LOCK_UN);
  } else {
    held = errno == EWOULDBLOCK;
  }
  struct flock lock = whole_file_lock(F_WRLCK);
  if (!held && record_lock(descriptor, F_OFD_GETLK, F_GETLK, &lock) == 0) {
    held = lock.l_type != F_UNLCK;
  }
  ::close(descriptor);
  return held;
}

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
      file->refusal = kHeldByAnotherRefusal;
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
  const InterruptStepScope step(file->target_path, InterruptStepKind::kRewrite);
  if (!step.begun()) return fail(file, EINTR);
  struct stat info {};
  if (::fstat(file->handle, &info) != 0) return fail(file, errno);
  // The old content the new overwrites, read before a byte of it changes,
  // to put back should a write fail part way (a disk error, a file server
  // gone): the report is then the old one, not some of each. Past the
  // new content's end the old is only cut off, once all is written.
  const off_t old_size = info.st_size;
  const size_t kept = std::min(file->size, static_cast<size_t>(old_size));
  char old[kInPlaceKeptBytes];
  const bool have_old = kept <= sizeof old && read_all(file->handle, old, kept);
  if (!claim_room(file, old_size)) return false;
  if (!write_all_at(file->handle, file->content, file->size, 0) ||
      ::ftruncate(file->handle, static_cast<off_t>(file->size)) != 0) {
    const int error = errno;
    if (!put_back(file, old, kept, have_old, old_size)) file->damaged = true;
    return fail(file, error);
  }
  return true;
}

}  // namespace replacing

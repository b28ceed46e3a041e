// Replacing a report on POSIX systems.
//
// The usual way is a temporary file beside the report, renamed over it once
// complete. A rename gives the name a new inode, so the new file gets the old
// one's owner, group and permission bits first; where that cannot work (the
// old file has other names, or we may not give its owner or group away), the
// old file is rewritten in place, which keeps all of that by itself.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/file_faults.h"
#include "platform/file_replacement.h"
#include "platform/interrupt.h"

namespace {

// The temporary file being written, for a signal handler to remove: the
// one piece of a report's state that outlives the stage writing it.
struct Unfinished {
  char path[kPathCapacity];
  volatile sig_atomic_t registered;
};
Unfinished g_unfinished;

void set_unfinished(const char* path) {
  g_unfinished.registered = 0;
  std::snprintf(g_unfinished.path, sizeof g_unfinished.path, "%s", path);
  g_unfinished.registered = 1;
}

// Holds back the signals that end the program while a temporary file comes
// into being or goes away, so that it exists exactly while it is
// registered for removal; a signal held back arrives at the end.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      sigaddset(&held, signal_number);
    }
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The length of `path`'s directory part, its last slash included.
size_t directory_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<size_t>(slash - path + 1) : 0;
}

// Whether the system's protected-link rule lets us follow the link `path`
// (described by `link`): a link in a directory that is both sticky and
// world-writable is followed only when it belongs to us or to the
// directory's owner, so that nobody can plant one there for us to write
// through.
bool may_follow(const char* path, const struct stat& link) {
  char directory[kPathCapacity];
  const size_t length = directory_length(path);
  if (length == 0) {
    std::snprintf(directory, sizeof directory, ".");
  } else {
    std::snprintf(directory, sizeof directory, "%.*s", static_cast<int>(length),
                  path);
  }
  struct stat info {};
  if (::stat(directory, &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

// Follows `path` through its links to the name that is no link, into `out`.
// False for a link we may not follow, a dangling link or a loop. A name that
// does not exist at all is fine: the report is new.
bool follow_links(const char* path, char* out, size_t size) {
  if (std::snprintf(out, size, "%s", path) >= static_cast<int>(size)) {
    return false;
  }
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(out, &info) != 0) return errno == ENOENT && hops == 0;
    if (!S_ISLNK(info.st_mode)) return true;
    if (!may_follow(out, info)) return false;
    char link[kPathCapacity];
    const ssize_t n = ::readlink(out, link, sizeof link - 1);
    if (n <= 0) return false;
    link[n] = '\0';
    char next[kPathCapacity];
    const int length = static_cast<int>(directory_length(out));
    const int written =
        link[0] == '/'
            ? std::snprintf(next, sizeof next, "%s", link)
            : std::snprintf(next, sizeof next, "%.*s%s", length, out, link);
    if (written >= static_cast<int>(sizeof next) ||
        written >= static_cast<int>(size)) {
      return false;
    }
    std::memcpy(out, next, static_cast<size_t>(written) + 1);
  }
  return false;
}

bool in_group(gid_t group) {
  if (group == ::getegid()) return true;
  gid_t groups[256];
  const int count = ::getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

// Whether a file we create can be given `info`'s owner and group.
bool may_give_ownership(const struct stat& info) {
  if (::geteuid() == 0) return true;
  return info.st_uid == ::geteuid() && in_group(info.st_gid);
}

// The permission bits a new file gets from the process's umask.
mode_t default_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void discard(FileReplacement* file) {
  const SignalsHeld held;
  if (file->open) ::close(static_cast<int>(file->handle));
  ::unlink(file->temporary_path);
  g_unfinished.registered = 0;
  file->open = false;
}

// Opens the existing regular file `info` describes for rewriting. Opened
// without following a link and without waiting on a FIFO, then checked to
// be that same file, so that nothing swapped in meanwhile is written.
bool open_in_place(FileReplacement* file, const struct stat& info) {
  const int descriptor =
      ::open(file->target_path,
             O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != info.st_dev || opened.st_ino != info.st_ino ||
      ::fcntl(descriptor, F_SETFL, 0) != 0) {
    ::close(descriptor);
    return false;
  }
  file->open = true;
  file->in_place = true;
  file->handle = descriptor;
  return true;
}

}  // namespace

bool replacement_open(FileReplacement* file, const char* path,
                      const FileIdentity* kept, size_t kept_count) {
  *file = FileReplacement{};
  file->planned_faults = file_fault_names(path);
  if (!follow_links(path, file->target_path, sizeof file->target_path)) {
    return false;
  }

  mode_t mode = default_mode();
  struct stat info {};
  const bool exists = ::lstat(file->target_path, &info) == 0;
  if (exists) {
    for (size_t i = 0; i < kept_count; ++i) {
      if (kept[i].device == static_cast<uint64_t>(info.st_dev) &&
          kept[i].number == static_cast<uint64_t>(info.st_ino)) {
        file->refusal = "is an input file";
        return false;
      }
    }
    if (!S_ISREG(info.st_mode)) return false;
    if ((info.st_mode & 0222) == 0) return false;
    if (::faccessat(AT_FDCWD, file->target_path, W_OK, AT_EACCESS) != 0) {
      return false;
    }
    if (info.st_nlink > 1 || !may_give_ownership(info)) {
      return open_in_place(file, info);
    }
    mode = info.st_mode & 0777;
  } else if (errno != ENOENT) {
    return false;
  }

  // Beside the target, so that the final rename stays on one file system;
  // hidden, so that a listing of the directory does not show it.
  const int length = static_cast<int>(directory_length(file->target_path));
  if (std::snprintf(file->temporary_path, sizeof file->temporary_path,
                    "%.*s.%s.XXXXXX", length, file->target_path,
                    file->target_path + length) >=
      static_cast<int>(sizeof file->temporary_path)) {
    return false;
  }
  // mkstemp creates the file exclusively, so it never writes through a link
  // or into a file that someone else made.
  int descriptor;
  {
    const SignalsHeld held;
    descriptor = ::mkostemp(file->temporary_path, O_CLOEXEC);
    if (descriptor < 0) return false;
    set_unfinished(file->temporary_path);
  }
  file->open = true;
  file->handle = descriptor;
  // The owner first: changing it clears bits that the mode then sets again.
  if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
      ::fchown(descriptor, info.st_uid, info.st_gid) != 0) {
    discard(file);
    return open_in_place(file, info);
  }
  if (::fchmod(descriptor, mode) != 0) {
    discard(file);
    return false;
  }
  return true;
}

bool replacement_write(FileReplacement* file, const void* data, size_t size) {
  if (!file->open || file->failed) return false;
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const int planned =
        file->planned_faults ? file_fault_take(FileOperation::kWrite) : 0;
    const ssize_t n =
        planned != 0 ? -1 : ::write(static_cast<int>(file->handle), at, size);
    if (planned != 0) errno = planned;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file->error = n < 0 ? errno : ENOSPC;
      file->failed = true;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
    file->written += n;
  }
  return true;
}

bool replacement_commit(FileReplacement* file) {
  if (!file->open) return false;
  const int descriptor = static_cast<int>(file->handle);
  if (file->in_place) {
    // The old file's tail beyond the new content goes; nothing else can be
    // undone here.
    file->open = false;
    const bool written = !file->failed &&
                         ::ftruncate(descriptor, file->written) == 0 &&
                         ::fdatasync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0 || errno == EINTR;
    return written && closed;
  }
  // The content reaches the disk before the name does, so that a crash
  // leaves the old report or the whole new one, never an empty file. The
  // data and its size are what matter; other metadata may follow later.
  if (file->failed || ::fdatasync(descriptor) != 0) {
    discard(file);
    return false;
  }
  file->open = false;
  const SignalsHeld held;
  // An interrupted close has still released the descriptor, and the data is
  // already on disk.
  if ((::close(descriptor) != 0 && errno != EINTR) ||
      ::rename(file->temporary_path, file->target_path) != 0) {
    ::unlink(file->temporary_path);
    g_unfinished.registered = 0;
    return false;
  }
  g_unfinished.registered = 0;
  return true;
}

void replacement_on_interrupt() {
  if (g_unfinished.registered) ::unlink(g_unfinished.path);
}

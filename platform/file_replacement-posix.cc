#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"

namespace {

// The temporary file being written, for a signal handler to remove.
char g_unfinished[kPathCapacity];
volatile sig_atomic_t g_has_unfinished = 0;

void set_unfinished(const char* path) {
  g_has_unfinished = 0;
  std::snprintf(g_unfinished, sizeof g_unfinished, "%s", path);
  g_has_unfinished = 1;
}

// Holds back the signals that end the program while a temporary file comes
// into being or goes away, so that it exists exactly while it is
// registered for removal; a signal held back arrives at the end.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The file a link points to, or `path` itself when it is no link; false for
// a link whose target cannot be found.
bool target_of(const char* path, char* out, size_t size) {
  struct stat info {};
  if (::lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
    return std::snprintf(out, size, "%s", path) < static_cast<int>(size);
  }
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) == nullptr) return false;
  return std::snprintf(out, size, "%s", resolved) < static_cast<int>(size);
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
  g_has_unfinished = 0;
  file->open = false;
}

}  // namespace

bool replacement_open(FileReplacement* file, const char* path) {
  *file = FileReplacement{};
  if (!target_of(path, file->target_path, sizeof file->target_path)) {
    return false;
  }

  mode_t mode = default_mode();
  struct stat info {};
  if (::stat(file->target_path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & 0222) == 0) return false;
    if (::faccessat(AT_FDCWD, file->target_path, W_OK, AT_EACCESS) != 0) {
      return false;
    }
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return false;
  }

  // Beside the target, so that the final rename stays on one file system;
  // hidden, so that a listing of the directory does not show it.
  const char* slash = std::strrchr(file->target_path, '/');
  const int directory_length =
      slash != nullptr ? static_cast<int>(slash - file->target_path + 1) : 0;
  const char* name = file->target_path + directory_length;
  if (std::snprintf(file->temporary_path, sizeof file->temporary_path,
                    "%.*s.%s.XXXXXX", directory_length, file->target_path,
                    name) >= static_cast<int>(sizeof file->temporary_path)) {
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
    const ssize_t n = ::write(static_cast<int>(file->handle), at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file->failed = true;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool replacement_commit(FileReplacement* file) {
  if (!file->open) return false;
  const int descriptor = static_cast<int>(file->handle);
  if (file->failed || ::fsync(descriptor) != 0) {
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
    g_has_unfinished = 0;
    return false;
  }
  g_has_unfinished = 0;
  return true;
}

void replacement_on_interrupt() {
  if (g_has_unfinished) ::unlink(g_unfinished);
}

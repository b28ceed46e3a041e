// Loaded into the program by the tests (LD_PRELOAD) to give it a system that
// behaves as some do, without a special disk or mount:
//   FYLOX_SLOW_US=<n>         unlink, unlinkat and ftruncate first wait n
//                             microseconds, which widens the moments a
//                             signal can land in
//   FYLOX_FALLOCATE_ERROR=<e> posix_fallocate fails with error e, as the C
//                             library's emulation does on a file system
//                             without the call (EBADF on a file open for
//                             writing only, EOPNOTSUPP)
//   FYLOX_CREATE_ERROR=<e>    a file created with O_EXCL fails with error e
//                             (ENOSPC: no inode left)
//   FYLOX_CHOWN_ERROR=<e>     fchown fails with error e (EDQUOT: the new
//                             owner's quota is full; EPERM)
//   FYLOX_READ_OPEN_ERROR=<e> a report's old file, opened for reading (to
//                             read its attributes), fails with error e
//                             (EMFILE: no descriptor left)
//   FYLOX_SET_ATTRIBUTE_ERROR=<e>
//                             fsetxattr fails with error e (ENOSPC: no block
//                             left for the attribute; EPERM: one the user may
//                             not give)
//   FYLOX_PWRITE_FAULTS=<n>,<m>
//                             the first pwrite of more than n bytes writes n
//                             and the m pwrites after it fail with EIO, as a
//                             disk or file server failing in the middle of
//                             a rewrite in place (and of putting it back)
//   FYLOX_FDATASYNC_ERROR=<e> fdatasync fails with error e once the data is
//                             written (EIO: the disk failed to take it)
//   FYLOX_SIGNAL_AT_TRUNCATE=<s>
//                             the first ftruncate sends signal s to the
//                             process before it waits and cuts, as a
//                             request landing while a report rewritten in
//                             place is cut to its new size
//   FYLOX_SIGNAL_AT_CONSOLE_WRITE=<n>
//                             the nth write to standard error raises SIGTERM
//                             first, as a signal landing while that write
//                             waits for a reader who is slow
//   FYLOX_READ_ERROR_FILE=<name>
//                             every read of a file named <name> (its last
//                             path component) fails with EIO, so that a
//                             test sees whether the program read it at all

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long setting(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atol(text) : 0L;
}

// What the program's signal handler calls (write, unlinkat) may land in
// the program's first call of it: nothing on their way may wait on a
// static's first initialisation, so their settings are read as the shim is
// loaded and they go to the kernel.
long g_slow_us = 0;
long g_signal_at_console_write = 0;
volatile long g_console_writes = 0;
long g_signal_at_truncate = 0;
volatile long g_truncates = 0;
const char* g_read_error_file = nullptr;

__attribute__((constructor)) void read_settings() {
  g_read_error_file = std::getenv("FYLOX_READ_ERROR_FILE");
  g_slow_us = setting("FYLOX_SLOW_US");
  g_signal_at_console_write = setting("FYLOX_SIGNAL_AT_CONSOLE_WRITE");
  g_signal_at_truncate = setting("FYLOX_SIGNAL_AT_TRUNCATE");
}

void pause_a_while() {
  const long micros = g_slow_us;
  if (micros <= 0) return;
  timespec wait{micros / 1000000, (micros % 1000000) * 1000};
  while (::nanosleep(&wait, &wait) != 0) {
  }
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether reads of `descriptor` fail: it is open on the file named
// FYLOX_READ_ERROR_FILE, as the process's table of descriptors names it.
bool read_fails(int descriptor) {
  if (g_read_error_file == nullptr || descriptor <= STDERR_FILENO) {
    return false;
  }
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  if (std::strcmp(base, g_read_error_file) != 0) return false;
  errno = EIO;
  return true;
}

}  // namespace

extern "C" {

ssize_t write(int descriptor, const void* data, size_t size) {
  if (descriptor == STDERR_FILENO && g_signal_at_console_write > 0 &&
      ++g_console_writes == g_signal_at_console_write) {
    ::raise(SIGTERM);
  }
  return ::syscall(SYS_write, descriptor, data, size);
}

// The reads go to the kernel, as write does.
ssize_t read(int descriptor, void* data, size_t size) {
  if (read_fails(descriptor)) return -1;
  return ::syscall(SYS_read, descriptor, data, size);
}

ssize_t pread(int descriptor, void* data, size_t size, off_t offset) {
  if (read_fails(descriptor)) return -1;
  return ::syscall(SYS_pread64, descriptor, data, size, offset);
}

ssize_t pread64(int descriptor, void* data, size_t size, off64_t offset) {
  return pread(descriptor, data, size, offset);
}

int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  pause_a_while();
  return real(path);
}

int unlinkat(int directory, const char* path, int flags) {
  pause_a_while();
  return static_cast<int>(::syscall(SYS_unlinkat, directory, path, flags));
}

int ftruncate(int descriptor, off_t length) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  // To the process, not this thread: it reaches whichever thread takes it.
  if (g_signal_at_truncate > 0 &&
      __atomic_add_fetch(&g_truncates, 1, __ATOMIC_SEQ_CST) == 1) {
    ::kill(::getpid(), static_cast<int>(g_signal_at_truncate));
  }
  pause_a_while();
  return real(descriptor, length);
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
  static const auto real =
      next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  static long short_at = -1;
  static long failing = 0;
  static bool read = false;
  if (!read) {
    read = true;
    if (const char* text = std::getenv("FYLOX_PWRITE_FAULTS")) {
      short_at = std::atol(text);
      if (const char* comma = std::strchr(text, ','))
        failing = std::atol(comma + 1);
    }
  }
  if (short_at >= 0 && size > static_cast<size_t>(short_at)) {
    const long cut = short_at;
    short_at = -1;
    return real(descriptor, data, static_cast<size_t>(cut), offset);
  }
  if (short_at < 0 && failing > 0) {
    --failing;
    errno = EIO;
    return -1;
  }
  return real(descriptor, data, size, offset);
}

int fdatasync(int descriptor) {
  static const auto real = next<int (*)(int)>("fdatasync");
  static const long error = setting("FYLOX_FDATASYNC_ERROR");
  const int done = real(descriptor);
  if (error != 0) {
    errno = static_cast<int>(error);
    return -1;
  }
  return done;
}

int posix_fallocate(int descriptor, off_t offset, off_t length) {
  static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
  static const long error = setting("FYLOX_FALLOCATE_ERROR");
  if (error != 0) return static_cast<int>(error);
  return real(descriptor, offset, length);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
  static const long error = setting("FYLOX_CHOWN_ERROR");
  if (error != 0) {
    errno = static_cast<int>(error);
    return -1;
  }
  return real(descriptor, owner, group);
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size,
              int flags) {
  static const auto real =
      next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
  static const long error = setting("FYLOX_SET_ATTRIBUTE_ERROR");
  if (error != 0) {
    errno = static_cast<int>(error);
    return -1;
  }
  return real(descriptor, name, value, size, flags);
}

int openat(int directory, const char* path, int flags, ...) {
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  static const long error = setting("FYLOX_CREATE_ERROR");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (error != 0 && (flags & O_CREAT) && (flags & O_EXCL)) {
    errno = static_cast<int>(error);
    return -1;
  }
  static const long read_error = setting("FYLOX_READ_OPEN_ERROR");
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  if (read_error != 0 && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_PATH) &&
      !(flags & O_DIRECTORY) && std::strncmp(base, "DIR", 3) == 0) {
    errno = static_cast<int>(read_error);
    return -1;
  }
  return real(directory, path, flags, mode);
}

}  // extern "C"

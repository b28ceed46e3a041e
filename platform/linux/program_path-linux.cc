#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/linux/program_path-linux.h"
#include "platform/program_path.h"

namespace {

bool fail(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  return false;
}

bool copy_out(char* out, size_t size, const char* path) {
  const size_t length = std::strlen(path);
  if (length == 0 || length + 1 > size) return fail(out, size);
  std::memcpy(out, path, length + 1);
  return true;
}

bool is_executable_file(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path, X_OK) == 0;
}

// realpath() of `path` into `out`; false when the file does not exist.
bool resolve(char* out, size_t size, const char* path) {
  char full[PATH_MAX];
  if (::realpath(path, full) == nullptr) return fail(out, size);
  return copy_out(out, size, full);
}

}  // namespace

bool program_path_from_argv0(char* out, size_t size, const char* argv0,
                             const char* search_path) {
  if (argv0 == nullptr || argv0[0] == '\0') return fail(out, size);
  if (std::strchr(argv0, '/') != nullptr) return resolve(out, size, argv0);
  const size_t name_length = std::strlen(argv0);
  const char* entry = search_path != nullptr ? search_path : "";
  for (;;) {
    const char* end = std::strchr(entry, ':');
    const size_t dir_length =
        end != nullptr ? static_cast<size_t>(end - entry) : std::strlen(entry);
    char candidate[PATH_MAX];
    const char* dir = dir_length > 0 ? entry : ".";
    const size_t used = dir_length > 0 ? dir_length : 1;
    if (used + 1 + name_length + 1 <= sizeof candidate) {
      std::memcpy(candidate, dir, used);
      candidate[used] = '/';
      std::memcpy(candidate + used + 1, argv0, name_length + 1);
      if (is_executable_file(candidate) && resolve(out, size, candidate)) {
        return true;
      }
    }
    if (end == nullptr) break;
    entry = end + 1;
  }
  return fail(out, size);
}

namespace {

// The path the program was started by, as the system recorded it for the
// start (the file found on PATH, not the command as typed): its directory
// made absolute, its own name kept, so that a link to the program finds the
// companion files beside the link, as a sysop who placed the link expects.
// Only when it still names the running file.
bool path_started_by(char* out, size_t size) {
#if defined(__linux__)
  const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started == nullptr || started[0] == '\0') return false;
  struct stat named {};
  struct stat running {};
  if (::stat(started, &named) != 0 || ::stat("/proc/self/exe", &running) != 0 ||
      named.st_dev != running.st_dev || named.st_ino != running.st_ino) {
    return false;
  }
  const char* slash = std::strrchr(started, '/');
  char directory[PATH_MAX];
  const char* name = started;
  if (slash == nullptr) {
    if (::getcwd(directory, sizeof directory) == nullptr) return false;
  } else {
    char given[PATH_MAX];
    const size_t length = static_cast<size_t>(slash - started);
    if (length + 1 > sizeof given) return false;
    std::memcpy(given, started, length);
    given[length] = '\0';
    if (::realpath(length > 0 ? given : "/", directory) == nullptr) {
      return false;
    }
    name = slash + 1;
  }
  const int n =
      std::snprintf(out, size, "%s%s%s", directory,
                    std::strcmp(directory, "/") == 0 ? "" : "/", name);
  if (n < 0 || static_cast<size_t>(n) >= size) return fail(out, size);
  return true;
#else
  (void)out;
  (void)size;
  return false;
#endif
}

}  // namespace

bool program_path(char* out, size_t size, const char* argv0) {
  if (path_started_by(out, size)) return true;
  char link[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
  if (n > 0) {
    link[n] = '\0';
    return copy_out(out, size, link);
  }
  return program_path_from_argv0(out, size, argv0, ::getenv("PATH"));
}

/*
 * Finds the absolute path of the running program. The link /proc/self/exe is read first; where
 * that fails, argv0 is resolved much as a shell would, directly if it holds a slash and otherwise
 * through the search path. Failures end in fail(), which leaves `out` an empty string if it has
 * room for one.
 */
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/program_path-posix.h"
#include "platform/program_path.h"

namespace {

bool fail(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  return false;
}

bool copy_out(char* out, size_t size, const char* path) {
  const size_t length = std::strlen(path);
  // The terminator counts too: a path of 10 bytes needs a size of 11. One that does not fit is
  // refused, not cut short.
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
    // An empty entry stands for the current directory: "/bin::/usr/bin" tries "./name" second.
    const char* dir = dir_length > 0 ? entry : ".";
    const size_t used = dir_length > 0 ? dir_length : 1;
    // An entry too long for the buffer is skipped and the search goes on.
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

bool program_path(char* out, size_t size, const char* argv0) {
  char link[PATH_MAX];
  // readlink() writes no terminator, so one byte is kept back for it.
  const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
  if (n > 0) {
    link[n] = '\0';
    return copy_out(out, size, link);
  }
  return program_path_from_argv0(out, size, argv0, ::getenv("PATH"));
}

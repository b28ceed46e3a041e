#ifndef FYLOX_PLATFORM_LINUX_FILE_LINUX_H_
#define FYLOX_PLATFORM_LINUX_FILE_LINUX_H_

#include <cstddef>

/// Finds the existing path that `path` names when letter case is ignored
/// (ASCII letters only) and "\" counts as a separator like "/". Each part is
/// looked up in the directory reached so far, and must name a directory, or
/// a regular file at the end: the name as written wins, then its upper-case
/// form, then its lower-case form, then the first name in byte order that
/// differs from it only in case. A part that
/// matches nothing is kept as written, so opening the result fails as the
/// path itself would. A relative path stays relative to the current
/// directory. Writes the result into `out` (`size` bytes); false when it does
/// not fit.
bool resolve_path_ignoring_case(const char* path, char* out, size_t size);

#endif  // FYLOX_PLATFORM_LINUX_FILE_LINUX_H_

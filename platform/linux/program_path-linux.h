#ifndef FYLOX_PLATFORM_LINUX_PROGRAM_PATH_LINUX_H_
#define FYLOX_PLATFORM_LINUX_PROGRAM_PATH_LINUX_H_

#include <cstddef>

/// The fallback of program_path(): `argv0` made absolute. A name with a slash
/// is taken from the current directory; a bare name is looked up along
/// `search_path` (PATH's form: directories separated by colons, an empty entry
/// meaning the current directory) for an executable file.
bool program_path_from_argv0(char* out, size_t size, const char* argv0,
                             const char* search_path);

#endif  // FYLOX_PLATFORM_LINUX_PROGRAM_PATH_LINUX_H_

#ifndef FYLOX_PLATFORM_PROGRAM_PATH_H_
#define FYLOX_PLATFORM_PROGRAM_PATH_H_

#include <cstddef>

/// Puts the full path of the running program's file into `out` (`size`
/// bytes, NUL-terminated): the file the system started, not the command as
/// typed, so the companion files are found beside the program whichever
/// directory or PATH entry it was started from. Started through a link, it
/// is the link's path (its directory made absolute), so the companions are
/// found beside the link. `argv0` serves only where the system keeps no
/// record of the file. Returns false when no path is known or
/// it does not fit; `out` is then the empty text.
bool program_path(char* out, size_t size, const char* argv0);

#endif  // FYLOX_PLATFORM_PROGRAM_PATH_H_

#ifndef FYLOX_PLATFORM_FILE_REPLACEMENT_H_
#define FYLOX_PLATFORM_FILE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

/// Writing a file that others may read at any moment. The new content goes
/// to a temporary file created beside the old one, and takes the old one's
/// place in a single step only once all of it was written, flushed and
/// closed. A reader therefore sees either the old file or the whole new one,
/// and a failure leaves the old file exactly as it was.

struct FileReplacement {
  bool open;
  bool failed;  // a write failed; committing is refused
  intptr_t handle;
  char temporary_path[kPathCapacity];
  char target_path[kPathCapacity];
};

/// Starts replacing the file at `path` (created if missing). Refused, with
/// nothing created, when `path` is a directory or an existing file that may
/// not be written: one the user lacks the right to write, or one with no
/// write permission at all, which holds even for the superuser as DOS's
/// read-only attribute did. A link is followed: its target is replaced.
bool replacement_open(FileReplacement* file, const char* path);

/// Appends `size` bytes; false, and the replacement marked failed, when they
/// could not all be written.
bool replacement_write(FileReplacement* file, const void* data, size_t size);

/// Flushes and closes the temporary file and puts it in the target's place.
/// On any failure, or after a failed write, the temporary file is removed,
/// the target left as it was, and false returned.
bool replacement_commit(FileReplacement* file);

#endif  // FYLOX_PLATFORM_FILE_REPLACEMENT_H_

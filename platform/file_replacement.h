#ifndef FYLOX_PLATFORM_FILE_REPLACEMENT_H_
#define FYLOX_PLATFORM_FILE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

/// Writing a file that others may read at any moment. The new content goes
/// to a temporary file created beside the old one, and takes the old one's
/// place in a single step only once all of it was written, flushed and
/// closed. A reader therefore sees either the old file or the whole new one,
/// and a failure leaves the old file as it was (but see replacement_open
/// for the file rewritten in place).

struct FileReplacement {
  bool open;
  bool failed;    // a write failed; committing is refused
  bool in_place;  // the old file itself is rewritten (see replacement_open)
  bool refused;   // set by a commit that could not open the target at all
  bool planned_faults;  // a test planned faults for files of this name
  const char* refusal;  // why replacement_open refused, where it can say
  int error;            // of the write that failed, the system's number; or 0
  intptr_t handle;
  int64_t written;
  char temporary_path[kPathCapacity];
  char target_path[kPathCapacity];
};

/// Starts replacing the file at `path` (created if missing). The new file
/// keeps the old one's owner, group and permission bits. Where a new file
/// could not be the same file to everyone who knows the old one (it has
/// other hard links, or its owner or group cannot be given to a new file),
/// the old file is rewritten in place instead, as a plain write would; a
/// failure while writing it in place can leave it part old, part new.
///
/// Refused, with nothing created, when `path` is anything but a regular file
/// (a directory, FIFO, device or socket), or a file that may not be written:
/// one the user lacks the right to write, or one with no write permission at
/// all, which holds even for the superuser as DOS's read-only attribute did.
/// A link is followed, to a regular file only, and only where the system's
/// protected-link rule would follow it: not a link that another user planted
/// in a shared sticky directory. A dangling link is refused. So is a target
/// that is one of the `kept_count` files of `kept` (by a link, a hard link
/// or its own name), with `refusal` "is an input file": a run never writes
/// the files it reads.
bool replacement_open(FileReplacement* file, const char* path,
                      const FileIdentity* kept = nullptr,
                      size_t kept_count = 0);

/// Appends `size` bytes; false, and the replacement marked failed, when they
/// could not all be written.
bool replacement_write(FileReplacement* file, const void* data, size_t size);

/// Flushes and closes the temporary file and puts it in the target's place.
/// On any failure, or after a failed write, the temporary file is removed,
/// the target left as it was, and false returned; `refused` then tells
/// whether the target could not even be opened (a file another program
/// holds on Windows) rather than not written.
bool replacement_commit(FileReplacement* file);

#endif  // FYLOX_PLATFORM_FILE_REPLACEMENT_H_

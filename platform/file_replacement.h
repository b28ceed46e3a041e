#ifndef FYLOX_PLATFORM_FILE_REPLACEMENT_H_
#define FYLOX_PLATFORM_FILE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "platform/interrupt.h"

/// Writing a file that others may read at any moment. The new content goes
/// to a temporary file created beside the old one, and takes the old one's
/// place in a single step only once all of it was written, flushed and
/// closed. A reader therefore sees either the old file or the whole new one,
/// and a failure leaves the old file as it was (but see replacement_open
/// for the file rewritten in place).

struct FileReplacement {
  bool open;
  bool failed;     // a write failed; committing is refused
  bool in_place;   // the old file itself is rewritten (see replacement_open)
  bool refused;    // set by a commit that could not open the target at all
  bool synced;     // the new content is on the disk already
  int unfinished;  // where the system keeps it for an interrupt
  const char* refusal;  // why replacement_open refused, where it can say
  int error;            // of the write that failed, the system's number; or 0
  intptr_t handle;
  intptr_t directory;  // where the system names files relative to one: the
                       // target's, which the two paths below are then in
  int64_t written;
  bool replaces;          // an old file stands under the name
  FileIdentity replaced;  // which, when it does
  bool stepping;  // rewriting in place, which a request to end waits for
  InterruptStep step;
  char temporary_path[kPathCapacity];
  char target_path[kPathCapacity];
};

/// A file that a replacement may never be, and the words it is refused
/// with: one of the run's inputs, or the other report of a pair.
struct KeptFile {
  FileIdentity identity;
  const char* refusal;
};

/// Starts replacing the file at `path` (created if missing). The new file
/// keeps the old one's owner, group, permission bits, access control list
/// and other extended attributes. Where a new file could not be the same
/// file to everyone who knows the old one (it has other hard links; its
/// owner, group or an attribute cannot be given to a new file; the
/// directory may not be written although the file may), the old file is
/// rewritten in place instead, as a plain write would, and locked meanwhile
/// so that two runs never mix their content.
///
/// Refused, with nothing created, when `path` is anything but a regular file
/// (a directory, FIFO, device or socket), or a file that may not be written:
/// one the user lacks the right to write, or one with no write permission at
/// all, which holds even for the superuser as DOS's read-only attribute did.
/// Links on the way, the directories' as much as the file's own, are
/// followed to a regular file only. A link of another user's is followed
/// only where the system's protected-link rule would follow it (not one
/// planted in a shared sticky directory) and only to that user's own file,
/// with `refusal` "symbolic link not followed" otherwise. A dangling link is
/// refused. So is a target that is one of the `kept_count` files of `kept`
/// (by a link, a hard link or its own name), with that file's `refusal`: a
/// run never writes the files it reads, nor one report through the other's
/// name. That is found before the file is locked or anything is created.
bool replacement_open(FileReplacement* file, const char* path,
                      const KeptFile* kept = nullptr, size_t kept_count = 0);

/// Which file an open replacement takes the place of (or rewrites): false
/// when no file stood under its name.
bool replacement_replaces(const FileReplacement& file, FileIdentity* identity);

/// What replacement_open would do with a path.
enum class ReplacementOutcome {
  kReplaced,  // a new file takes the old one's place (or is created)
  kInPlace,   // the old file is rewritten in place
  kRefused,   // nothing is written
};

/// Why a path is rewritten in place or refused.
enum class ReplacementReason {
  kNone,
  kOtherLinks,            // in place: the file has other hard links
  kOwnerNotGiven,         // in place: a new file could not get its owner
  kAttributesUnknown,     // in place: its attributes could not be read
  kDirectoryNotWritable,  // in place, or refused for a new file: `directory`
                          // may not be written by `user`
  kKept,                  // refused: `refusal` says which kept file it is
  kLinkNotFollowed,       // refused: `refusal` is the words
  kFileError,             // refused: `error` (a directory, not a regular
                          // file, permission denied, no such file, ...)
};

/// The answer of replacement_plan.
struct ReplacementPlan {
  ReplacementOutcome outcome;
  ReplacementReason reason;
  const char* refusal;  // replacement_open's words, where it has them
  int error;            // the system's number, or kFileIsDirectory, ...
  bool replaces;        // an old file stands under the name
  FileIdentity replaced;
  char directory[kPathCapacity];  // the directory the file is in
  char user[64];                  // the running user's name (or number)
};

/// Finds, without creating, locking or changing anything, what
/// replacement_open would do with `path` and `kept`: by the same decisions,
/// up to the one it can only try, whether the directory takes a new file,
/// which is asked of the system's access check instead (and whether the old
/// file's attributes can be read, not whether they can all be given). For
/// a check before a job runs.
void replacement_plan(ReplacementPlan* plan, const char* path,
                      const KeptFile* kept = nullptr, size_t kept_count = 0);

/// Gives the replacement up before its commit: the new file goes, and the
/// old one stays as it was (one opened for rewriting in place was not
/// written yet when this is called).
void replacement_abandon(FileReplacement* file);

/// Makes sure that `size` bytes of content will have room, before any is
/// written: a file rewritten in place has the space claimed before its old
/// content is touched, so that a full disk or a file-size limit leaves it as
/// it was. False, and the replacement marked failed, when there is none.
bool replacement_reserve(FileReplacement* file, int64_t size);

/// Appends `size` bytes; false, and the replacement marked failed, when they
/// could not all be written.
bool replacement_write(FileReplacement* file, const void* data, size_t size);

/// Flushes the new content of a replacement that is not in place to the
/// disk ahead of its commit, which then need not. Replacements of different
/// files may be flushed on different threads at once, which a disk does far
/// faster than one after the other. False, and the replacement failed, when
/// the flush failed; false and nothing done for one in place or failed.
bool replacement_sync(FileReplacement* file);

/// Flushes and closes the temporary file and puts it in the target's place.
/// On any failure, or after a failed write, the temporary file is removed,
/// the target left as it was, and false returned; `refused` then tells
/// whether the target could not even be opened (a file another program
/// holds on Windows) rather than not written.
bool replacement_commit(FileReplacement* file);

/// Removes what replacements ended by force (a power cut, a kill that no
/// program can act on) left in `directory`: hidden temporary files of the
/// names `is_ours` accepts (given a report's name), exactly of the form a
/// replacement gives them, regular files of the running user's with no
/// other link, last written more than a day ago, so that none still being
/// written by another run, nor anyone's copy of a report, is touched.
/// replacement_open does the same for its own name in a directory that a
/// link leads it to.
void replacement_remove_stale(const char* directory,
                              bool (*is_ours)(const char* name, size_t length));

#endif  // FYLOX_PLATFORM_FILE_REPLACEMENT_H_

#ifndef FYLOX_PLATFORM_LINUX_FILE_REPLACEMENT_LINUX_H_
#define FYLOX_PLATFORM_LINUX_FILE_REPLACEMENT_LINUX_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"

/// The parts of replacing a report on Linux and the record they share;
/// only they include this. The entry points of file_replacement.h are in
/// file_replacement-linux.cc, each part in a file of its own:
///   replacement_walk-linux.cc         the walk of the path, link by link
///   replacement_access-linux.cc       access and owner checks, and what
///                                     they decide (decide)
///   replacement_attributes-linux.cc   extended attributes, the access
///                                     control list among them
///   replacement_temporaries-linux.cc  temporary files: their names,
///                                     creation, removal, and stale ones
///   replacement_in_place-linux.cc     the in-place open, its lock, and the
///                                     rewrite at the commit
///   replacement_creation-linux.cc     the open: a new file made to take
///                                     the old one's place, or else the
///                                     old one opened in place, or opened
///                                     for reading to be compared first

namespace replacing {

// This system's record of a replacement, in the caller's FileReplacement.
struct Replacement : ReplacementState {
  bool stepping;  // rewriting in place, which a request to end waits for
  bool changed;   // the old file was put elsewhere meanwhile: open again
  int handle;
  int directory;  // the target's, which the two names below are in
  // The old file a new one replaces, held (as a path only) from the open
  // to the end: while `replaced` names it, no other file may get its
  // number. Another run putting its own report there meanwhile frees the
  // old file, and the next file made (that run's DIR<n>G, say) could get
  // the same number and be taken for it.
  int held;
  // Of a file rewritten in place whose content comes in parts: the unnamed
  // file that holds them until the commit, and whether it is mapped there.
  int spool;
  bool mapped;
  InterruptStep step;
};
inline Replacement* record_of(FileReplacement* storage) {
  return replacement_record<Replacement>(storage);
}

inline void clear_unfinished(Replacement* file) {
  replacement_clear_unfinished(file);
}

// What the walk reached: the report's file, if it exists, opened as a path
// only, and what fstat says of that descriptor. Every later step checks
// against this, never against a second lookup of the name.
struct Reached {
  bool exists;
  bool elsewhere;  // the walk left the current directory (or may have)
  int target;      // O_PATH descriptor of the file, or -1
  struct stat info;
};

// Closes the descriptor of what the walk reached when its user is done.
class ReachedClosed {
 public:
  explicit ReachedClosed(Reached* reached) : reached_(reached) {}
  ~ReachedClosed() {
    if (reached_->target >= 0) ::close(reached_->target);
    reached_->target = -1;
  }
  ReachedClosed(const ReachedClosed&) = delete;
  ReachedClosed& operator=(const ReachedClosed&) = delete;

 private:
  Reached* reached_;
};

// Every end of a replacement comes here: what it held open goes.
inline void close_directory(Replacement* file) {
  if (file->directory >= 0) ::close(static_cast<int>(file->directory));
  file->directory = -1;
  if (file->held >= 0) ::close(file->held);
  file->held = -1;
}

// Ends a replacement that did not come to be: nothing of it stays.
inline bool give_up(Replacement* file) {
  close_directory(file);
  return false;
}

inline bool fail(Replacement* file, int error) {
  file->error = error;
  file->failed = true;
  return false;
}

// replacement_walk-linux.cc
// Whether a last name that a link names, and that does not exist, may be
// created (see walk).
enum class LinkedNew { kRefused, kCreated };
bool walk(Replacement* file, const char* path, Reached* reached, char* where,
          LinkedNew linked_new = LinkedNew::kRefused);

// replacement_access-linux.cc
// What replacement_open decides before it creates anything, and
// replacement_plan alike: what the walk reached, and what that allows.
enum class Step { kRefuse, kInPlace, kCreate };
Step decide(Replacement* file, const char* path, const KeptFile* kept,
            size_t kept_count, Reached* reached, ReplacementReason* reason,
            char* where);

// replacement_attributes-linux.cc
bool copy_attributes(const Reached& reached, int directory, const char* name,
                     int descriptor, int* no_room, bool* changed);
bool attributes_readable(const Reached& reached, int directory,
                         const char* name);

// replacement_temporaries-linux.cc
int create_temporary(Replacement* file, mode_t mode);
void leave_to_handler(Replacement* file);
void discard(Replacement* file);
void remove_stale_in(int directory, const char* only,
                     bool (*is_ours)(const char* name, size_t length));
bool is_current_directory(int directory);

// replacement_in_place-linux.cc
bool open_in_place(Replacement* file, const struct stat& info,
                   ReplacementReason reason);
bool rewrite_in_place(Replacement* file);

// Whether another program holds the file `target_path` in `directory` by a
// lock a rewrite in place would wait for (flock's, POSIX or OFD), now.
bool held_by_another(int directory, const char* target_path);

// file_replacement-linux.cc
// How an old file stands, as fstat tells it: the change time is its
// record's, the modification time its content's.
OldFileStamp stamp_of(const struct stat& info);

// replacement_creation-linux.cc
bool open_once(FileReplacement* storage, const char* path, const KeptFile* kept,
               size_t kept_count, SameContent same);

}  // namespace replacing

#endif  // FYLOX_PLATFORM_LINUX_FILE_REPLACEMENT_LINUX_H_

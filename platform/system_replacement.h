#ifndef FYLOX_PLATFORM_SYSTEM_REPLACEMENT_H_
#define FYLOX_PLATFORM_SYSTEM_REPLACEMENT_H_

#include <cstddef>
#include <new>

#include "platform/file_replacement.h"

/// What every system's report replacement does alike, written once
/// (platform/replacement_order.cc); nothing above the platform layer uses
/// it.

/// Puts each of `files` in its target's place in order with
/// replacement_commit; the first that fails ends it, and those after it
/// are abandoned. How many were put in place. Each system's
/// replacement_commit_in_order calls it once its flushes are done.
int replacement_commit_each(FileReplacement* const* files, int count);

/// What every system keeps of a replacement; each system's own record
/// adds its handles to it.
struct ReplacementState {
  bool open;
  bool failed;   // a write failed, or will not fit; committing is refused
  bool written;  // the content was handed over
  bool synced;   // a new file's content is on the disk
  bool in_place;
  bool refused;  // the commit could not have the target (held by another)
  ReplacementReason reason;  // why it is rewritten in place
  int unfinished;            // the temporary file's slot for the handler
  const char* refusal;       // why the open refused, where words say it best
  int error;                 // the system's number of what failed; or 0
  // Of a file rewritten in place: its content, the caller's until the
  // commit, and its size before.
  const char* content;
  size_t size;
  bool replaces;          // an old file stands under the name
  FileIdentity replaced;  // which, when it does
  // Of a file opened to be left alone if it holds the content already
  // (SameContent::kKeep): the old file, open for reading while the content
  // is compared with it, and how much of it matched so far; then whether
  // it held all of it.
  bool comparing;
  intptr_t reading;
  uint64_t compared;
  bool unchanged;
  const KeptFile* kept;  // what the open that makes the new file is given
  size_t kept_count;     // (with the path, in `temporary_path` meanwhile)
  bool damaged;    // rewritten in place part way, the old content not put back
  bool unflushed;  // rewritten in place whole, its flush or close failed
  char temporary_path[kPathCapacity];
  char target_path[kPathCapacity];
};

/// Whether the old file open for reading as `handle` holds `size` bytes
/// at `offset` that are `data`'s; false too when it cannot be read.
bool replacement_holds(intptr_t handle, uint64_t offset, const void* data,
                       size_t size);

/// Gives up the handler's record of the temporary file (which must be done
/// within the step that removes or renames it).
void replacement_clear_unfinished(ReplacementState* file);

/// What replacement_result tells of `file`.
ReplacementResult replacement_result_of(const ReplacementState& file);

/// The system's own record of a replacement, kept in the caller's storage.
template <typename Record>
Record* replacement_record(FileReplacement* storage) {
  static_assert(sizeof(Record) <= kFileReplacementStateSize,
                "the record fits the caller's storage");
  return std::launder(reinterpret_cast<Record*>(storage->state));
}

#endif  // FYLOX_PLATFORM_SYSTEM_REPLACEMENT_H_

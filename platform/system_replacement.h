#ifndef FYLOX_PLATFORM_SYSTEM_REPLACEMENT_H_
#define FYLOX_PLATFORM_SYSTEM_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>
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

/// How an old file open for reading stands, as far as telling whether it
/// was written since: when its record and its content last changed (in
/// the system's own units, only ever compared with each other), its size
/// and its number of links.
struct OldFileStamp {
  uint64_t changed;
  uint64_t modified;
  uint64_t size;
  uint64_t links;
};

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
  OldFileStamp compared_since;  // how the old file stood when opened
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

/// Handing over the content, written once (platform/replacement_writes.cc):
/// replacement_write and replacement_write_part, and for each system's
/// commit:

/// The words of a file to be rewritten in place that another program keeps
/// locked past the wait.
extern const char kHeldByAnotherRefusal[];

/// The start of every system's replacement_commit, for a file opened to
/// be left alone: true when the commit is over, `*committed` saying
/// whether it succeeded (left alone, or its open for the content failed);
/// false to go on as with any file.
bool replacement_commit_compared(FileReplacement* storage, bool* committed);
/// Ends the comparing of a file that may be left alone, if it is being
/// compared: the old file, open for reading, is closed.
void replacement_stop_comparing(ReplacementState* file);

/// Each system's calls under them. Its record, as the state every system
/// keeps:
ReplacementState* system_replacement_state(FileReplacement* storage);
/// Whether the old file, compared so far, is `size` bytes long, and its
/// name still leads to it: another run that put its own file there
/// meanwhile has it replaced.
bool system_old_file_stands(const ReplacementState& file, uint64_t size);
/// Ends the comparing but for the old file, whose handle it returns, still
/// open: the caller closes it (file_close), at once or, so that its number
/// stays its own meanwhile, once the replacement is opened again for the
/// content.
intptr_t system_stop_comparing_but_old_file(ReplacementState* file);
/// How the old file open for reading as `handle` stands now; false when
/// the system cannot say.
bool system_old_file_stamp(intptr_t handle, OldFileStamp* stamp);
/// Writes `size` bytes to the new file, after what it holds; false, the
/// replacement failed, when they could not all be written.
bool system_write_new(ReplacementState* file, const char* data, size_t size);
/// A part of content handed over in parts, after those before it: to the
/// new file, or where the system rewrites such content in place, kept for
/// the commit (Linux); Windows refuses it there with
/// kStreamedInPlaceRefusal.
bool system_append_part(ReplacementState* file, const char* data, size_t size);
/// Whether `size` bytes are more than the process may write to a file
/// (on POSIX a write past the limit would end the program by a signal, or
/// cut the content short, so none is begun).
bool system_beyond_size_limit(uint64_t size);
/// The system's numbers for a content handed over twice, a request to end
/// the program, a file too large for the limit, and a read that failed
/// without a number of its own.
extern const int kSystemInvalidCall;
extern const int kSystemInterrupted;
extern const int kSystemFileTooLarge;
extern const int kSystemReadFault;

/// Gives up the handler's record of the temporary file (which must be done
/// within the step that removes or renames it).
void replacement_clear_unfinished(ReplacementState* file);

/// The words a file of `identity` is refused with where it is one of the
/// `kept` files (the first of them that it is: they come in the order of
/// what matters most), or null.
const char* replacement_kept_refusal(const FileIdentity& identity,
                                     const KeptFile* kept, size_t kept_count);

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

// Handing a replacement its content, the same on every system over each
// system's calls (system_replacement.h): an old file that may be left
// alone is compared first, and made new only at the first difference.
// Not in the fuzz targets' build, whose replacements are held in memory.

#include <cstdio>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"
#include "platform/testing/file_faults.h"

const char kStreamedInPlaceRefusal[] =
    "written in parts, so not rewritten in place";
const char kHeldByAnotherRefusal[] = "in use by another program";

namespace {

constexpr char kChangedWhileCompared[] =
    "changed by another program while it was compared";

bool fail(ReplacementState* file, int error) {
  file->error = error;
  file->failed = true;
  return false;
}

// The old file holds the content: nothing of the replacement is done.
bool leave_unchanged(FileReplacement* storage) {
  ReplacementState* file = system_replacement_state(storage);
  replacement_stop_comparing(file);
  file->unchanged = true;
  return true;
}

// Gives the new file the first `size` bytes of the old one, open for
// reading as `old`, as parts (system_append_part): the content's parts
// handed over before the first that differs, which are known only from
// it.
bool copy_prefix(FileReplacement* storage, intptr_t old, uint64_t size) {
  ReplacementState* file = system_replacement_state(storage);
  const File from{true, false, 0, old};
  char piece[16 * 1024];
  for (uint64_t at = 0; at < size;) {
    const size_t wanted = size - at < sizeof piece
                              ? static_cast<size_t>(size - at)
                              : sizeof piece;
    int error = 0;
    if (file_read_at(&from, static_cast<int64_t>(at), piece, wanted, &error) !=
        wanted) {
      return fail(file, error != 0 ? error : kSystemReadFault);
    }
    if (!system_append_part(file, piece, wanted)) return false;
    at += wanted;
  }
  file->size = static_cast<size_t>(size);
  return true;
}

// Opens the replacement again, as without SameContent::kKeep, at `path`
// (copied first: it may be the record's own), with the kept files it was
// opened with; false, with `refused` set, when that open fails.
bool open_again(FileReplacement* storage, const char* path) {
  ReplacementState* file = system_replacement_state(storage);
  char again[kPathCapacity];
  std::snprintf(again, sizeof again, "%s", path);
  const KeptFile* kept = file->kept;
  const size_t kept_count = file->kept_count;
  FYLOX_REPLACEMENT_REOPENING(again);
  const bool opened = replacement_open(storage, again, kept, kept_count);
  if (!opened) system_replacement_state(storage)->refused = true;
  return opened;
}

// Fails a replacement whose prefix was copied from an old file written
// meanwhile (those bytes may be another writer's), with the refusal
// kChangedWhileCompared; false.
bool changed_while_compared(FileReplacement* storage) {
  ReplacementState* file = system_replacement_state(storage);
  file->refusal = kChangedWhileCompared;
  return fail(file, 0);
}

// Whether the old file, standing as `now`, still holds what it held when
// it was opened to be compared (`since`). Untouched, its change time is
// the same. Another run that put its own file under the name changes it
// too, by unlinking the old file, which then has fewer links but the same
// size and modification time: its bytes are still the ones compared, read
// through the handle this run holds.
bool holds_what_was_compared(const OldFileStamp& now,
                             const OldFileStamp& since) {
  if (now.changed == since.changed) return true;
  return now.links < since.links && now.size == since.size &&
         now.modified == since.modified;
}

// The content differs from what the old file holds: the replacement is
// opened as without SameContent::kKeep, the name looked up and the
// decisions taken again (what it leads to now is what is replaced), and
// given the `prefix` bytes found equal so far, copied from the old file.
// That file must not have changed since it was opened to be compared, or
// those bytes may be another writer's; it is closed only once all that is
// done, so that its number stays its own meanwhile. False when the open
// fails, which is told as the open's failure, or the prefix could not be
// given.
bool open_for_content(FileReplacement* storage, uint64_t prefix) {
  ReplacementState* file = system_replacement_state(storage);
  const OldFileStamp since = file->compared_since;
  File old{true, false, 0, system_stop_comparing_but_old_file(file)};
  // The path waits in `temporary_path` while the file is compared.
  bool ready = open_again(storage, file->temporary_path);
  if (ready && prefix > 0) {
    OldFileStamp now{};
    ready = copy_prefix(storage, old.handle, prefix) &&
            ((system_old_file_stamp(old.handle, &now) &&
              holds_what_was_compared(now, since)) ||
             changed_while_compared(storage));
  }
  file_close(&old);
  return ready;
}

// Whether the replacement takes content: open, not failed, and no request
// to end the program come, which ends the comparing and fails it.
bool takes_content(ReplacementState* file) {
  if (!file->open || file->failed) return false;
  if (interrupt_arrived()) {
    replacement_stop_comparing(file);
    return fail(file, kSystemInterrupted);
  }
  return true;
}

}  // namespace

bool replacement_write(FileReplacement* storage, const void* data,
                       size_t size) {
  ReplacementState* file = system_replacement_state(storage);
  // The content comes once.
  if (file->open && !file->failed && file->written) {
    return fail(file, kSystemInvalidCall);
  }
  if (!takes_content(file)) return false;
  // The size first: most content that changed has changed it. A file
  // another program holds is read all the same; equal, it is left alone
  // without waiting for that program.
  if (file->comparing) {
    if (system_old_file_stands(*file, size) &&
        replacement_holds(file->reading, 0, data, size)) {
      file->written = true;
      return leave_unchanged(storage);
    }
    if (!open_for_content(storage, 0)) return false;
    file = system_replacement_state(storage);
  }
  file->written = true;
  if (system_beyond_size_limit(size)) return fail(file, kSystemFileTooLarge);
  // Kept for a rewrite in place, and on Windows for a new file another
  // program holds past the retries, which a commit may still rewrite.
  file->content = static_cast<const char*>(data);
  file->size = size;
  if (file->in_place) return true;
  return system_write_new(file, file->content, size);
}

bool replacement_write_part(FileReplacement* storage, const void* data,
                            size_t size) {
  ReplacementState* file = system_replacement_state(storage);
  if (!takes_content(file)) return false;
  // Compared as it comes, against the old file read in step: the new file
  // is made at the first part that differs.
  if (file->comparing) {
    if (replacement_holds(file->reading, file->compared, data, size)) {
      file->compared += size;
      return true;
    }
    if (!open_for_content(storage, file->compared)) return false;
    file = system_replacement_state(storage);
  }
  // The size so far, of the new file or of what waits for the commit.
  file->size += size;
  if (system_beyond_size_limit(file->size)) {
    return fail(file, kSystemFileTooLarge);
  }
  return system_append_part(file, static_cast<const char*>(data), size);
}

void replacement_stop_comparing(ReplacementState* file) {
  if (!file->comparing) return;
  File old{true, false, 0, system_stop_comparing_but_old_file(file)};
  file_close(&old);
}

bool replacement_commit_compared(FileReplacement* storage, bool* committed) {
  ReplacementState* file = system_replacement_state(storage);
  if (file->unchanged) {
    *committed = true;
    return true;
  }
  if (!file->comparing) return false;
  // What was handed over matched the old file as far as it went.
  if (system_old_file_stands(*file, file->compared)) {
    *committed = leave_unchanged(storage);
    return true;
  }
  if (!open_for_content(storage, file->compared)) {
    // The new file it may have made for the copy goes too.
    replacement_abandon(storage);
    *committed = false;
    return true;
  }
  return false;
}

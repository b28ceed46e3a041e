// Handing a replacement its content, the same on every system over each
// system's calls (system_replacement.h): an old file that may be left
// alone is compared first, and made new only at the first difference.
// Not in the fuzz targets' build, whose replacements are held in memory.

#include <cstdio>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"

const char kStreamedInPlaceRefusal[] =
    "written in parts, so not rewritten in place";
const char kChangedWhileCompared[] =
    "changed by another program while it was compared";

namespace {

bool fail(ReplacementState* file, int error) {
  file->error = error;
  file->failed = true;
  return false;
}

}  // namespace

bool replacement_leave_unchanged(FileReplacement* storage) {
  ReplacementState* file = system_replacement_state(storage);
  system_stop_comparing(file);
  file->unchanged = true;
  return true;
}

bool replacement_copy_prefix(FileReplacement* storage, intptr_t old,
                             uint64_t size) {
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

bool replacement_write(FileReplacement* storage, const void* data,
                       size_t size) {
  ReplacementState* file = system_replacement_state(storage);
  if (!file->open || file->failed) return false;
  // The content comes once.
  if (file->written) return fail(file, kSystemInvalidCall);
  if (interrupt_arrived()) {
    system_stop_comparing(file);
    return fail(file, kSystemInterrupted);
  }
  // The size first: most content that changed has changed it. A file
  // another program holds is read all the same; equal, it is left alone
  // without waiting for that program.
  if (file->comparing) {
    if (system_old_file_stands(*file, size) &&
        replacement_holds(file->reading, 0, data, size)) {
      file->written = true;
      return replacement_leave_unchanged(storage);
    }
    if (!system_open_for_content(storage, 0)) return false;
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
  if (!file->open || file->failed) return false;
  if (interrupt_arrived()) {
    system_stop_comparing(file);
    return fail(file, kSystemInterrupted);
  }
  // Compared as it comes, against the old file read in step: the new file
  // is made at the first part that differs.
  if (file->comparing) {
    if (replacement_holds(file->reading, file->compared, data, size)) {
      file->compared += size;
      return true;
    }
    if (!system_open_for_content(storage, file->compared)) return false;
    file = system_replacement_state(storage);
  }
  // The size so far, of the new file or of what waits for the commit.
  file->size += size;
  if (system_beyond_size_limit(file->size)) {
    return fail(file, kSystemFileTooLarge);
  }
  return system_append_part(file, static_cast<const char*>(data), size);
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
    *committed = replacement_leave_unchanged(storage);
    return true;
  }
  if (!system_open_for_content(storage, file->compared)) {
    // The new file it may have made for the copy goes too.
    replacement_abandon(storage);
    *committed = false;
    return true;
  }
  return false;
}

bool replacement_open_again(FileReplacement* storage, const char* path) {
  ReplacementState* file = system_replacement_state(storage);
  char again[kPathCapacity];
  std::snprintf(again, sizeof again, "%s", path);
  const KeptFile* kept = file->kept;
  const size_t kept_count = file->kept_count;
  const bool opened = replacement_open(storage, again, kept, kept_count);
  if (!opened) system_replacement_state(storage)->refused = true;
  return opened;
}

bool replacement_changed_while_compared(FileReplacement* storage) {
  ReplacementState* file = system_replacement_state(storage);
  file->refusal = kChangedWhileCompared;
  return fail(file, 0);
}

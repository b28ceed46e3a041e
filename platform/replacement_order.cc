// What every system's replacement does alike. A conference's reports take
// their places one after the other, as a run writes them: the first that
// fails ends it, and the reports after it keep their old files, as a run
// stops at its first failed report. An old file that may be left alone is
// compared with the new content by the same reads everywhere.

#include "platform/system_replacement.h"

#include <cstring>

#include "platform/file.h"
#include "platform/interrupt.h"

const char kLinkNotFollowedRefusal[] = "symbolic link not followed";
const char kReplacedAtEveryTryRefusal[] =
    "replaced by another program four times while it was opened";

int replacement_commit_each(FileReplacement* const* files, int count) {
  for (int i = 0; i < count; ++i) {
    if (replacement_commit(files[i])) continue;
    for (int after = i + 1; after < count; ++after) {
      replacement_abandon(files[after]);
    }
    return i;
  }
  return count;
}

void replacement_clear_unfinished(ReplacementState* file) {
  interrupt_unregister_file(file->unfinished);
  file->unfinished = -1;
}

const char* replacement_kept_refusal(const FileIdentity& identity,
                                     const KeptFile* kept, size_t kept_count) {
  for (size_t i = 0; i < kept_count; ++i) {
    if (same_file(kept[i].identity, identity)) return kept[i].refusal;
  }
  return nullptr;
}

ReplacementResult replacement_result_of(const ReplacementState& file) {
  return {file.refused, file.refusal,  file.error,    file.in_place,
          file.reason,  file.replaces, file.replaced, file.unchanged,
          file.damaged, file.unflushed};
}

bool replacement_holds(intptr_t handle, uint64_t offset, const void* data,
                       size_t size) {
  // Read a piece at a time into a buffer small enough for any thread's
  // stack: the old file is as large as the content at most, and most
  // reports are a piece or two.
  const File old{true, false, 0, handle};
  const char* expected = static_cast<const char*>(data);
  char piece[16 * 1024];
  while (size > 0) {
    const size_t wanted = size < sizeof piece ? size : sizeof piece;
    int error = 0;
    if (file_read_at(&old, static_cast<int64_t>(offset), piece, wanted,
                     &error) != wanted ||
        std::memcmp(piece, expected, wanted) != 0) {
      return false;
    }
    offset += wanted;
    expected += wanted;
    size -= wanted;
  }
  return true;
}

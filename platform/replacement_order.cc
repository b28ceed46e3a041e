// A conference's reports take their places one after the other, as a run
// writes them: the first that fails ends it, and the reports after it keep
// their old files, as a run stops at its first failed report.

#include "platform/system_replacement.h"

#include "platform/interrupt.h"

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

ReplacementResult replacement_result_of(const ReplacementState& file) {
  return {file.refused, file.refusal,  file.error,   file.in_place,
          file.reason,  file.replaces, file.replaced};
}

#include "report/set_limits.h"

#include <cstdio>

#include "platform/file_replacement.h"
#include "platform/process.h"

LimitsSeen limits_now() {
  LimitsSeen seen{};
  seen.size_limit = process_file_size_limit();
  seen.free = file_system_free_space(".");
  return seen;
}

int64_t in_blocks(int64_t size, int64_t block) {
  if (block <= 1) return size;
  // Even an empty file's first block is counted: the file system gives
  // one to a file that is written at all.
  const int64_t blocks = size <= 0 ? 1 : (size + block - 1) / block;
  return blocks * block;
}

void add_set_limits(const PlannedReports& planned,
                    const int64_t (&sizes)[kMostSetFiles], LimitsSeen* seen,
                    const bool* unchanged) {
  // A report created stays after its set, so a later set needs room
  // beside it; a run of many conferences can run out on a late one.
  int64_t bytes = seen->created_bytes;
  int files = seen->created_files;
  for (int i = 0; i < planned.count; ++i) {
    const ReplacementPlan& plan = planned.plans[i];
    if (plan.outcome == ReplacementOutcome::kRefused) continue;
    if (unchanged != nullptr && unchanged[i]) continue;
    if (seen->size_limit >= 0 && sizes[i] > seen->size_limit) {
      if (seen->too_large++ == 0) {
        std::snprintf(seen->first_too_large, sizeof seen->first_too_large, "%s",
                      planned.names[i]);
        seen->too_large_size = sizes[i];
      }
    }
    // A file rewritten in place takes only what it grows by, unknown here.
    if (plan.outcome == ReplacementOutcome::kReplaced) {
      const int64_t room = in_blocks(sizes[i], seen->free.block);
      bytes += room;
      ++files;
      if (!plan.replaces) {
        seen->created_bytes += room;
        ++seen->created_files;
      }
    }
  }
  if (bytes > seen->most_bytes) seen->most_bytes = bytes;
  if (files > seen->most_files) seen->most_files = files;
}

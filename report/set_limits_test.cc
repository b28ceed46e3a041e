#include "report/set_limits.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "gtest/gtest.h"

namespace {

PlannedReports planned_set(std::initializer_list<ReplacementOutcome> outcomes) {
  PlannedReports planned{};
  for (const ReplacementOutcome outcome : outcomes) {
    std::snprintf(planned.names[planned.count],
                  sizeof planned.names[planned.count], "F%d", planned.count);
    planned.plans[planned.count].outcome = outcome;
    ++planned.count;
  }
  return planned;
}

// A refused file is not written at all, and one rewritten in place takes
// no new room; the room is the most a set needs with the files earlier
// sets created, in whole blocks, and the first file past the size limit is
// the one named.
TEST(SetLimitsTest, CountsWhatEachSetWritesAgainstTheLimits) {
  LimitsSeen seen{};
  seen.size_limit = 1000;
  seen.free.block = 512;
  add_set_limits(
      planned_set({ReplacementOutcome::kRefused, ReplacementOutcome::kInPlace,
                   ReplacementOutcome::kReplaced}),
      {5000, 3000, 1001}, &seen);
  EXPECT_EQ(seen.too_large, 2);
  EXPECT_EQ(std::string(seen.first_too_large), "F1");
  EXPECT_EQ(seen.too_large_size, 3000);
  EXPECT_EQ(seen.most_bytes, 1024);
  EXPECT_EQ(seen.most_files, 1);
  EXPECT_EQ(seen.created_files, 1);
  // A later set needs its room beside the file created before; an empty
  // file still takes a block. A replaced file's temporary gives its room
  // back, a created file keeps it.
  PlannedReports later = planned_set(
      {ReplacementOutcome::kReplaced, ReplacementOutcome::kReplaced});
  later.plans[0].replaces = true;
  add_set_limits(later, {0, 10}, &seen);
  EXPECT_EQ(seen.too_large, 2);
  EXPECT_EQ(seen.most_bytes, 1024 + 512 + 512);
  EXPECT_EQ(seen.most_files, 3);
  EXPECT_EQ(seen.created_bytes, 1024 + 512);
  EXPECT_EQ(seen.created_files, 2);
  // A set that creates nothing needs no more than the most so far.
  PlannedReports replacing = planned_set({ReplacementOutcome::kReplaced});
  replacing.plans[0].replaces = true;
  add_set_limits(replacing, {100}, &seen);
  EXPECT_EQ(seen.most_bytes, 1024 + 512 + 512);
  EXPECT_EQ(seen.most_files, 3);
  // A file already up to date, left alone, meets no limit.
  const bool unchanged[kMostSetFiles] = {true};
  add_set_limits(planned_set({ReplacementOutcome::kReplaced}), {1 << 20}, &seen,
                 unchanged);
  EXPECT_EQ(seen.too_large, 2);
  EXPECT_EQ(seen.most_bytes, 1024 + 512 + 512);
  // No size limit: nothing is too large.
  seen = LimitsSeen{};
  seen.size_limit = -1;
  add_set_limits(planned_set({ReplacementOutcome::kReplaced}), {1 << 30},
                 &seen);
  EXPECT_EQ(seen.too_large, 0);
  EXPECT_EQ(seen.most_bytes, 1 << 30);
}

}  // namespace

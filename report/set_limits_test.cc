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
// no new room; the room is the largest set's, in whole blocks, and the
// first file past the size limit is the one named.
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
  // A smaller set later leaves the most as it was; an empty file still
  // takes a block.
  add_set_limits(planned_set({ReplacementOutcome::kReplaced,
                              ReplacementOutcome::kReplaced}),
                 {0, 10}, &seen);
  EXPECT_EQ(seen.too_large, 2);
  EXPECT_EQ(seen.most_bytes, 1024);
  EXPECT_EQ(seen.most_files, 2);
  // No size limit: nothing is too large.
  seen = LimitsSeen{};
  seen.size_limit = -1;
  add_set_limits(planned_set({ReplacementOutcome::kReplaced}), {1 << 30},
                 &seen);
  EXPECT_EQ(seen.too_large, 0);
  EXPECT_EQ(seen.most_bytes, 1 << 30);
}

}  // namespace

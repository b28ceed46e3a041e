#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include "gtest/gtest.h"

namespace {

// Every number below the limit that no descriptor holds is room for one,
// wherever it lies; the count stops at what was asked for, and the least
// limit for so many is one past the last of them, numbers held far up
// counted too.
TEST(ProcessTest, FreeDescriptorsAreTheUnheldNumbersBelowTheLimit) {
  constexpr long kLimit = 256;
  const long before = free_descriptors(kLimit, kLimit);
  const long below_high = free_descriptors(200, kLimit);
  ASSERT_GT(before, 4);
  // The next open takes the lowest free number: the least limit for one.
  const long least_for_one = open_file_limit_for(1);
  // Two held at the lowest free numbers, one far up: all three are taken.
  const int low = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int high = ::fcntl(low, F_DUPFD_CLOEXEC, 200);
  ASSERT_GE(low, 0);
  ASSERT_GE(next, 0);
  ASSERT_EQ(high, 200);
  EXPECT_EQ(low, least_for_one - 1);
  EXPECT_GT(open_file_limit_for(1), least_for_one);
  EXPECT_EQ(free_descriptors(kLimit, kLimit), before - 3);
  // One at the limit is none of its room.
  EXPECT_EQ(free_descriptors(200, kLimit), below_high - 2);
  EXPECT_EQ(free_descriptors(kLimit, 2), 2);
  const long free_now = free_descriptors(kLimit, kLimit);
  const long least = open_file_limit_for(free_now);
  EXPECT_LE(least, kLimit);
  EXPECT_EQ(free_descriptors(least, kLimit), free_now);
  EXPECT_EQ(free_descriptors(least - 1, kLimit), free_now - 1);
  // Past the one held far up, it is one more.
  EXPECT_GT(open_file_limit_for(below_high - 1), 201);
  ::close(high);
  ::close(next);
  ::close(low);
  EXPECT_EQ(free_descriptors(kLimit, kLimit), before);
  // The standard streams take the first three numbers.
  EXPECT_EQ(free_descriptors(3, kLimit), 0);
}

}  // namespace

#include "platform/temporary_name.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

std::string report_in(const std::string& temporary) {
  size_t report = 0;
  if (!temporary_of(temporary.c_str(), temporary.size(), &report)) return "-";
  return temporary.substr(1, report);
}

TEST(TemporaryNameTest, IsTheHiddenNameWithTheMarkAndSixLetters) {
  const unsigned char random[kTemporaryTail] = {0, 25, 26, 61, 62, 255};
  char name[kLongestFileName + 1];
  ASSERT_TRUE(temporary_name(name, sizeof name, "DIR1G", random));
  EXPECT_STREQ(name, ".DIR1G.fylox-AZa9AH");
  EXPECT_EQ(report_in(name), "DIR1G");
  EXPECT_FALSE(temporary_name(name, 12, "DIR1G", random));
}

// Only the exact form is a temporary: a sysop's own hidden copies are not.
TEST(TemporaryNameTest, OnlyTheExactFormNamesAReport) {
  const struct {
    const char* name;
    const char* report;  // "-": not a temporary's name
  } cases[] = {
      {".DIR1.fylox-Ab3XyZ", "DIR1"},
      {".a.fylox-q9Q9q9", "a"},
      {".DIR1.fylox-x.fylox-Ab3XyZ", "DIR1.fylox-x"},
      {".fylox-Ab3XyZ", "-"},
      {"..fylox-Ab3XyZ", "-"},
      {"DIR1.fylox-Ab3XyZ", "-"},
      {".DIR1.fylox-short", "-"},
      {".DIR1.fylox-Ab3Xy!", "-"},
      {".DIR1.fylox-Ab3XyZ1", "-"},
      {".DIR1.fylox-812-3", "-"},
      {".DIR1.backup", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(report_in(c.name), c.report) << c.name;
}

// The cleanup takes, by name, a temporary of the one report it is given,
// or else of any report the caller names its own.
TEST(TemporaryNameTest, TheCleanupTakesTheTemporariesOfItsReports) {
  const auto dir1_only = [](const char* name, size_t length) {
    return std::string(name, length) == "DIR1";
  };
  const struct {
    const char* name;
    const char* only;
    bool taken;
  } cases[] = {
      {".DIR1.fylox-Ab3XyZ", nullptr, true},
      {".DIR2.fylox-Ab3XyZ", nullptr, false},
      {".DIR1.backup", nullptr, false},
      {".DIR2.fylox-Ab3XyZ", "DIR2", true},
      {".DIR1.fylox-Ab3XyZ", "DIR2", false},
      {".DIR2G.fylox-Ab3XyZ", "DIR2", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(temporary_to_clean(c.name, c.only, dir1_only), c.taken)
        << c.name << " for " << (c.only != nullptr ? c.only : "any");
  }
}

// A name too long for the whole form keeps its start, and its temporary is
// still known as its own, but not as a shorter name's.
TEST(TemporaryNameTest, ALongNameIsCutToItsStart) {
  const std::string long_name(kLongestFileName, 'n');
  const unsigned char random[kTemporaryTail] = {};
  char name[kLongestFileName + 1];
  ASSERT_TRUE(temporary_name(name, sizeof name, long_name.c_str(), random));
  EXPECT_EQ(std::strlen(name), kLongestFileName);
  const std::string report = report_in(name);
  ASSERT_EQ(report.size(), kLongestNameInTemporary);
  EXPECT_TRUE(temporary_is_of(report.data(), report.size(), long_name.data(),
                              long_name.size()));
  EXPECT_FALSE(temporary_is_of(report.data(), report.size(), long_name.data(),
                               report.size() - 1));
  EXPECT_FALSE(temporary_is_of("DIR1", 4, "DIR1G", 5));
  EXPECT_TRUE(temporary_is_of("DIR1", 4, "DIR1", 4));
}

}  // namespace

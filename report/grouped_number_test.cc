/*
 * Checks the grouping of digits with one table of cases, each run on a buffer that already holds a
 * word, so that a call that writes nothing can be told from one that writes the empty text.
 */
#include "report/grouped_number.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

TEST(FormatGroupedTest, GroupsDigitsWithAnySeparatorOrGivesNothing) {
  const struct {
    char separator;
    int16_t size;
    int64_t value;
    std::string text;
  } cases[] = {
      {',', 25, 0, "0"},
      {',', 25, 999, "999"},
      {',', 25, 1000, "1,000"},
      {',', 25, 100000, "100,000"},
      {',', 25, 1234567, "1,234,567"},
      {',', 25, -999, "-999"},
      {',', 25, -1234, "-1,234"},
      {',', 25, -2147483648LL, "-2,147,483,648"},
      {',', 25, 2147483647, "2,147,483,647"},
      {',', 25, 4294967296LL, "4,294,967,296"},
      {',', kGroupedCapacity, INT64_MAX, "9,223,372,036,854,775,807"},
      {',', kGroupedCapacity, INT64_MIN, "-9,223,372,036,854,775,808"},
      // The whole text and its NUL must fit, sign included.
      {',', 5, 1234, ""},
      {',', 6, 1234, "1,234"},
      {',', 4, 1234, ""},
      {',', 6, -1234, ""},
      {',', 7, -1234, "-1,234"},
      {',', 27, INT64_MIN, "-9,223,372,036,854,775,808"},
      {',', 26, INT64_MIN, ""},
      {',', 2, 7, "7"},
      {',', 2, 10, ""},
      {',', 1, 0, ""},
      {',', 0, 0, "untouched"},
      {',', -5, 0, "untouched"},
      {'.', 25, 1000000, "1.000.000"},
      {' ', 25, 1000000, "1 000 000"},
      {'\n', 25, 1500, "1\n500"},
      {'\xFF', 25, -1500,
       "-1\xFF"
       "500"},
      // A NUL separator ends the text at the first group, but the whole text
      // must still fit.
      {'\0', 25, 1234567, "1"},
      {'\0', 25, -12345, "-12"},
      {'\0', 9, 1234567, ""},
      {'\0', 10, 1234567, "1"},
  };
  for (const auto& c : cases) {
    // Larger than the greatest size in the table, 32, so the size passed is the limit under test,
    // not the array.
    char out[64];
    std::strcpy(out, "untouched");
    format_grouped(out, c.size, c.value, c.separator);
    // The conversion stops at the first NUL, so for a NUL separator only the first group is
    // compared: 1234567 reads as "1".
    EXPECT_EQ(std::string(out), c.text)
        << "separator " << static_cast<int>(c.separator) << ", size " << c.size
        << ", value " << c.value;
  }
}

}  // namespace

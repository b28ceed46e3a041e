/*
 * Covers the table from appending codes to summing and listing them. Tables are filled through
 * add_area or the table's own functions, then checked either directly or through the console line
 * that show_totals prints. Going through that line ties the sums to the megabytes a user reads.
 * Untitled entries carry nonzero counters in the totals tests, so counting one by mistake changes
 * the result.
 */
#include "stats/area_table.h"

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/messages.h"
#include "gtest/gtest.h"
#include "tests/area_rows.h"
#include "tests/console_script.h"

namespace {

std::string totals_line(int16_t conference, const ConferenceTotals& totals) {
  recorder_attach();
  show_totals(conference, totals.bytes, totals.files, totals.downloads);
  const std::vector<ConsoleOp> ops = recorder_take();
  console_attach(nullptr);
  // EXPECT is used because gtest's ASSERT returns without a value, which a function returning a
  // string cannot do. The size is tested again below before the second operation is read.
  EXPECT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0], (ConsoleOp{OpKind::kForeground, 6, ""}));
  return ops.size() == 2 ? ops[1].text : "";
}

TEST(AreaTableTest, AppendBlankFillsAndCutsCodesToFour) {
  AreaTable table{};
  const struct {
    const char* code;
    size_t length;
    const char* stored;
  } cases[] = {{"AB", 2, "AB  "},
               {"GAME", 4, "GAME"},
               {"ABCDEF", 6, "ABCD"},
               {"X", 1, "X   "},
               {"ABCDEFG", 7, "ABCD"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(area_table_append(&table, c.code, c.length));
    EXPECT_STREQ(table.entries[table.count - 1].code, c.stored);
  }
  while (table.count < kMaxAreas) area_table_append(&table, "Z", 1);
  // The five cases and 295 fillers make 300 entries, so this append must be refused and leave the
  // count alone.
  EXPECT_FALSE(area_table_append(&table, "FULL", 4));
  EXPECT_EQ(table.count, kMaxAreas);
}

TEST(AreaTableTest, FindFirstComparesFiveCharactersAndTakesTheLowestIndex) {
  AreaTable table{};
  add_area(&table, "GAME", "", 0, 0, 0);
  add_area(&table, "AB  ", "", 0, 0, 0);
  add_area(&table, "GAME", "", 0, 0, 0);
  EXPECT_EQ(area_table_find_first(table, "GAME"), 0);
  EXPECT_EQ(area_table_find_first(table, "AB  "), 1);
  const char longer[] = {'G', 'A', 'M', 'E', 'S'};  // no NUL in five bytes
  EXPECT_EQ(area_table_find_first(table, longer), -1);
  // The search does not pad its argument: the NUL after AB meets a stored blank. Case counts too,
  // as the next line shows.
  EXPECT_EQ(area_table_find_first(table, "AB"), -1);
  EXPECT_EQ(area_table_find_first(table, "game"), -1);
  // Starting at 1 passes over the match at index 0; starting at 3, the count, finds nothing.
  EXPECT_EQ(area_table_find_exact(table, "GAME", 1), 2);
  EXPECT_EQ(area_table_find_exact(table, "GAME", 3), -1);
}

TEST(AreaTableTest, SetTitlesGivesEveryEqualCodeTheTitleCutTo35) {
  AreaTable table{};
  add_area(&table, "GAME", "", 0, 0, 0);
  add_area(&table, "UTIL", "old", 0, 0, 0);
  add_area(&table, "GAME", "", 0, 0, 0);
  const std::string long_title(40, 't');
  area_table_set_titles(&table, "GAME", long_title.c_str(), long_title.size());
  // The given length decides, not the NUL, so only Tools is copied. A length of zero, further
  // down, makes the entry untitled again.
  area_table_set_titles(&table, "UTIL", "Tools and more", 5);
  EXPECT_EQ(std::string(table.entries[0].title), std::string(35, 't'));
  EXPECT_EQ(std::string(table.entries[2].title), std::string(35, 't'));
  EXPECT_STREQ(table.entries[1].title, "Tools");
  area_table_set_titles(&table, "UTIL", "", 0);
  EXPECT_FALSE(area_is_titled(table.entries[1]));
}

TEST(SumTotalsTest, AddsTitledEntriesOnlyAndShowsDecimalMegabytes) {
  const struct {
    int64_t titled_bytes;
    int64_t untitled_bytes;
    std::string line;
  } cases[] = {
      {1999999, 5000000,
       "# Total 1 MB, 3 files and -4 DLs found in conference #7\n\r"},
      {999999, 0,
       "# Total 0 MB, 3 files and -4 DLs found in conference #7\n\r"},
      {3000000000, 0,
       "# Total 3000 MB, 3 files and -4 DLs found in conference #7\n\r"},
      {3000 * 4294967295LL, 0,
       "# Total 12884901 MB, 3 files and -4 DLs found in conference #7\n\r"},
  };
  // The titled bytes are split over two entries, as n - 1 and 1, with files 2 + 1 = 3 and
  // downloads -5 + 1 = -4. Megabytes are cut, not rounded: 1,999,999 gives 1. Units of 1,048,576
  // would turn the 3000 of the third case into 2861, and its sum is already past a signed 32-bit
  // number.
  for (const auto& c : cases) {
    AreaTable table{};
    add_area(&table, "A", "Titled", c.titled_bytes - 1, 2, -5);
    add_area(&table, "B", "", c.untitled_bytes, 40,
             9);  // counted, but not listed
    add_area(&table, "C", "Also", 1, 1, 1);
    const ConferenceTotals totals = sum_totals(table);
    EXPECT_EQ(totals.bytes, c.titled_bytes);
    EXPECT_EQ(totals.files, 3);
    EXPECT_EQ(totals.downloads, -4);
    EXPECT_EQ(totals_line(7, totals), c.line);
  }
}

TEST(SumTotalsTest, AllUntitledGivesZeroes) {
  AreaTable table{};
  add_area(&table, "A", "", 123456789, 5, 6);
  add_area(&table, "B", "", 1, 1, 1);
  EXPECT_EQ(totals_line(-3, sum_totals(table)),
            "# Total 0 MB, 0 files and 0 DLs found in conference #-3\n\r");
}

TEST(UntitledCodesTest, ListsEachUntitledCodeOnceInSlotOrderAndCountsTheRest) {
  AreaTable table{};
  for (const char* code : {"GAME", "AB", "UTIL", "AB", "X"}) {
    area_table_append(&table, code, std::strlen(code));
  }
  area_table_set_titles(&table, "UTIL", "Utilities", 9);
  EXPECT_EQ(area_table_titled(table), 1u);
  const UntitledCodes found = untitled_codes(table);
  ASSERT_EQ(found.count, 3u);
  EXPECT_STREQ(found.codes[0].text, "GAME");
  EXPECT_STREQ(found.codes[1].text, "AB  ");
  EXPECT_STREQ(found.codes[2].text, "X   ");
  area_table_set_titles(&table, "GAME", "Games", 5);
  // The code has to be given with its blanks, since the exact search compares four characters and
  // pads nothing.
  area_table_set_titles(&table, "AB  ", "Misc", 4);
  area_table_set_titles(&table, "X   ", "Extra", 5);
  EXPECT_EQ(untitled_codes(table).count, 0u);
  // Four calls title five entries, because the one for AB reaches both slots that hold it.
  EXPECT_EQ(area_table_titled(table), 5u);
}

}  // namespace

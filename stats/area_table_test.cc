#include "stats/area_table.h"

#include <cstring>
#include <string>

#include "app/console.h"
#include "gtest/gtest.h"
#include "tests/area_rows.h"
#include "tests/console_script.h"

namespace {

std::string totals_line(int16_t conference) {
  recorder_attach();
  show_totals(conference);
  const std::vector<ConsoleOp> ops = recorder_take();
  console_attach(nullptr);
  EXPECT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0], (ConsoleOp{OpKind::kForeground, 6, ""}));
  return ops.size() == 2 ? ops[1].text : "";
}

TEST(AreaTableTest, AppendBlankFillsAndCutsCodesToFour) {
  area_table_reset();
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
    ASSERT_TRUE(area_table_append(c.code, c.length));
    EXPECT_STREQ(g_area_table.entries[g_area_table.count - 1].code, c.stored);
  }
  while (g_area_table.count < kMaxAreas) area_table_append("Z", 1);
  EXPECT_FALSE(area_table_append("FULL", 4));
  EXPECT_EQ(g_area_table.count, kMaxAreas);
}

TEST(AreaTableTest, FindFirstComparesFiveCharactersAndTakesTheLowestIndex) {
  area_table_reset();
  add_area("GAME", "", 0, 0, 0);
  add_area("AB  ", "", 0, 0, 0);
  add_area("GAME", "", 0, 0, 0);
  const AreaEntry* first = &g_area_table.entries[0];
  const AreaEntry* ab = &g_area_table.entries[1];
  EXPECT_EQ(area_table_find_first("GAME"), first);
  EXPECT_EQ(area_table_find_first("AB  "), ab);
  const char longer[] = {'G', 'A', 'M', 'E', 'S'};  // no NUL in five bytes
  EXPECT_EQ(area_table_find_first(longer), nullptr);
  EXPECT_EQ(area_table_find_first("AB"), nullptr);
  EXPECT_EQ(area_table_find_first("game"), nullptr);
}

TEST(AreaTableTest, SetTitlesGivesEveryEqualCodeTheTitleCutTo35) {
  area_table_reset();
  add_area("GAME", "", 0, 0, 0);
  add_area("UTIL", "old", 0, 0, 0);
  add_area("GAME", "", 0, 0, 0);
  const std::string long_title(40, 't');
  area_table_set_titles("GAME", long_title.c_str(), long_title.size());
  area_table_set_titles("UTIL", "Tools and more", 5);
  EXPECT_EQ(std::string(g_area_table.entries[0].title), std::string(35, 't'));
  EXPECT_EQ(std::string(g_area_table.entries[2].title), std::string(35, 't'));
  EXPECT_STREQ(g_area_table.entries[1].title, "Tools");
  area_table_set_titles("UTIL", "", 0);
  EXPECT_FALSE(area_is_titled(g_area_table.entries[1]));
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
  for (const auto& c : cases) {
    area_table_reset();
    add_area("A", "Titled", c.titled_bytes - 1, 2, -5);
    add_area("B", "", c.untitled_bytes, 40, 9);  // counted, but not listed
    add_area("C", "Also", 1, 1, 1);
    sum_totals();
    EXPECT_EQ(g_totals.bytes, c.titled_bytes);
    EXPECT_EQ(g_totals.files, 3);
    EXPECT_EQ(g_totals.downloads, -4);
    EXPECT_EQ(totals_line(7), c.line);
  }
}

TEST(SumTotalsTest, AllUntitledGivesZeroes) {
  area_table_reset();
  add_area("A", "", 123456789, 5, 6);
  add_area("B", "", 1, 1, 1);
  sum_totals();
  EXPECT_EQ(totals_line(-3),
            "# Total 0 MB, 0 files and 0 DLs found in conference #-3\n\r");
}

}  // namespace

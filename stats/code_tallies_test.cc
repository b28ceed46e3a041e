#include "stats/code_tallies.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "stats/area_table.h"

namespace {

AreaTable table_of(const std::vector<std::string>& codes) {
  AreaTable table{};
  for (const std::string& code : codes) {
    area_table_append(&table, code.data(), code.size());
  }
  return table;
}

// The tallies take keys up to their room and then refuse, keeping those
// they hold; a table that would pass the limit is refused whole.
TEST(CodeTalliesTest, FillsToItsLimitAndThenRefuses) {
  const auto tallies = std::make_unique<CodeTallies>();
  code_tallies_reset(tallies.get(), 10);
  const size_t room = code_tallies_room(*tallies);
  ASSERT_GE(room, 10u);
  for (uint32_t key = 0; key < room; ++key) {
    ASSERT_NE(code_tallies_insert(tallies.get(), key * 7919u), nullptr) << key;
  }
  EXPECT_EQ(code_tallies_insert(tallies.get(), 0xFFFFFFFFu), nullptr);
  // A key it holds is still found, and not taken twice.
  EXPECT_EQ(code_tallies_insert(tallies.get(), 7919u),
            code_tallies_find(tallies.get(), 7919u));
  EXPECT_EQ(tallies->count, room);

  code_tallies_reset(tallies.get());
  EXPECT_EQ(tallies->count, 0u);
  EXPECT_EQ(code_tallies_find(tallies.get(), 7919u), nullptr);
  EXPECT_TRUE(code_tallies_add_table(tallies.get(), table_of({"A", "B"}), 3));
  // C is new, D too: four keys would pass three.
  EXPECT_FALSE(
      code_tallies_add_table(tallies.get(), table_of({"A", "C", "D"}), 3));
  EXPECT_EQ(code_tallies_find(tallies.get(), code_key("C   ")), nullptr);
  EXPECT_TRUE(code_tallies_add_table(tallies.get(), table_of({"B", "C"}), 3));
  // Whatever the limit, a table always fits empty tallies.
  code_tallies_reset(tallies.get());
  EXPECT_TRUE(
      code_tallies_add_table(tallies.get(), table_of({"A", "B", "C"}), 1));
  EXPECT_EQ(tallies->count, 3u);
}

// Handing out gives a code's counters to the first entry with that code in
// each conference, once per conference, as a scan of that conference alone
// would count them.
TEST(CodeTalliesTest, HandsEachCodeToTheFirstEntryOfEachConference) {
  const auto tallies = std::make_unique<CodeTallies>();
  code_tallies_reset(tallies.get());
  AreaTable first = table_of({"GAME", "AB", "GAME"});  // a code listed twice
  AreaTable second = table_of({"AB", "X"});
  ASSERT_TRUE(code_tallies_add_table(tallies.get(), first));
  ASSERT_TRUE(code_tallies_add_table(tallies.get(), second));
  EXPECT_EQ(tallies->count, 3u);
  CodeTally* game = code_tallies_find(tallies.get(), code_key("GAME"));
  CodeTally* ab = code_tallies_find(tallies.get(), code_key("AB  "));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(ab, nullptr);
  *game = CodeTally{game->key, 0, true, false, 100, 2, 5};
  *ab = CodeTally{ab->key, 0, true, false, 7, 1, 1};

  code_tallies_hand_out(tallies.get(), 0, &first);
  code_tallies_hand_out(tallies.get(), 1, &second);
  EXPECT_EQ(first.entries[0].files, 2);
  EXPECT_EQ(first.entries[0].bytes, 100);
  EXPECT_EQ(first.entries[1].files, 1);
  EXPECT_EQ(first.entries[2].files, 0);
  EXPECT_EQ(second.entries[0].downloads, 1);
  EXPECT_EQ(second.entries[1].files, 0);

  // Held codes: a table of a code the tallies never took is not held.
  EXPECT_TRUE(code_tallies_hold_table(tallies.get(), second));
  EXPECT_FALSE(code_tallies_hold_table(tallies.get(), table_of({"AB", "NEW"})));

  // Claiming marks the codes a conference lists, and only those.
  code_tallies_claim(tallies.get(), table_of({"X", "NONE"}));
  EXPECT_TRUE(code_tallies_find(tallies.get(), code_key("X   "))->claimed);
  EXPECT_FALSE(game->claimed);
  EXPECT_EQ(code_tallies_find(tallies.get(), code_key("NONE")), nullptr);
}

// A code untitled in several conferences is one tally; the untitled codes
// count as codes, and a record code too long for any entry does not.
TEST(CodeTalliesTest, TalliesEachUntitledCodeOnce) {
  const auto tallies = std::make_unique<CodeTallies>();
  code_tallies_reset(tallies.get());
  AreaTable first = table_of({"GAME", "AB", "X"});
  AreaTable second = table_of({"AB", "GAME", "Q"});
  area_table_set_titles(&first, "GAME", "Games", 5);
  area_table_set_titles(&second, "Q   ", "Quiet", 5);
  code_tallies_add_untitled(tallies.get(), first);
  code_tallies_add_untitled(tallies.get(), second);
  // AB, X, then GAME: in the order they came.
  ASSERT_EQ(tallies->count, 3u);
  EXPECT_EQ(code_tallies_used(*tallies, 0).key, code_key("AB  "));
  EXPECT_EQ(code_tallies_used(*tallies, 2).key, code_key("GAME"));
  EXPECT_EQ(code_tallies_code_count(*tallies), 3u);
  const unsigned char too_long[8] = {'L', 'O', 'N', 'G', 'E', 'R', 0, 0};
  code_tallies_insert(tallies.get(), record_code_key_portable(too_long));
  EXPECT_EQ(tallies->count, 4u);
  EXPECT_EQ(code_tallies_code_count(*tallies), 3u);
}

// The largest tallies no conference claimed, most files first and then by
// key, at most as many as are shown, with how many there are in all.
TEST(CodeTalliesTest, FindsTheLargestUnclaimedCodes) {
  const auto tallies = std::make_unique<CodeTallies>();
  code_tallies_reset(tallies.get());
  const int kCodes = static_cast<int>(UnclaimedCodes::kShown) + 5;
  for (int i = 0; i < kCodes; ++i) {
    CodeTally* tally = code_tallies_insert(tallies.get(), 1000u + i);
    // Files 0, 1, 2, 0, 1, 2, ...: ties broken by the lower key.
    tally->files = i % 3;
  }
  code_tallies_find(tallies.get(), 1000u + 2)->claimed = true;
  const UnclaimedCodes found = largest_unclaimed(*tallies);
  EXPECT_EQ(found.unclaimed, static_cast<size_t>(kCodes - 1));
  ASSERT_EQ(found.shown, UnclaimedCodes::kShown);
  EXPECT_EQ(found.largest[0].key, 1005u);  // 1002 is claimed
  EXPECT_EQ(found.largest[0].files, 2);
  for (size_t i = 1; i < found.shown; ++i) {
    const CodeTally& before = found.largest[i - 1];
    const CodeTally& now = found.largest[i];
    EXPECT_TRUE(before.files > now.files ||
                (before.files == now.files && before.key < now.key))
        << i;
  }
  // Seven of 2 files (the eighth claimed), eight of 1 and the five lowest
  // keys of 0 make twenty.
  EXPECT_EQ(found.largest[found.shown - 1].files, 0);
  EXPECT_EQ(found.largest[found.shown - 1].key, 1012u);

  for (size_t i = 0; i < tallies->count; ++i) {
    code_tallies_used(tallies.get(), i).claimed = true;
  }
  EXPECT_EQ(largest_unclaimed(*tallies).unclaimed, 0u);
  EXPECT_EQ(largest_unclaimed(*tallies).shown, 0u);
}

}  // namespace

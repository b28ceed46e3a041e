#include "input/conference.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "input/record_layout.h"
#include "stats/area_table.h"
#include "tests/board_files.h"
#include "tests/console_script.h"
#include "tests/open_board.h"
#include "tests/output_capture.h"

namespace {

struct Loaded {
  ConferenceRead read;
  bool listed;
  std::string name;
  std::vector<std::string> codes;
};

Loaded load(const std::string& conference_data, int16_t number) {
  BoardFiles board;
  board.conference_data = conference_data;
  OpenBoard opened(board);
  EXPECT_EQ(opened.status, 0) << describe(opened.console);
  Loaded loaded;
  OutputCapture output;
  Run& run = *opened.run;
  // What a table held before is gone.
  area_table_append(&run.areas, "OLD", 3);
  loaded.read = read_conference(&run.files.conference_data, number,
                                &run.conference, &run.areas);
  EXPECT_EQ(output.take(), "");
  EXPECT_EQ(recorder_take(), std::vector<ConsoleOp>{});
  loaded.listed = conference_is_listed(run.areas);
  loaded.name = conference_name(run.conference);
  for (size_t i = 0; i < run.areas.count; ++i) {
    const AreaEntry& entry = run.areas.entries[i];
    loaded.codes.emplace_back(entry.code);
    EXPECT_STREQ(entry.title, "");
    EXPECT_EQ(entry.bytes | entry.files | entry.downloads, 0);
  }
  return loaded;
}

TEST(ReadConferenceTest, ReadsTheNameAndTheCodesInSlotOrderSilently) {
  const std::string file = conference_record("Main board", {"X", "Y"}) +
                           conference_record("Games", {"GAME", "AB", "C"}) +
                           conference_record("Other", {"Z1", "Z2"});
  const Loaded loaded = load(file, 1);
  EXPECT_EQ(loaded.read.error, 0);
  EXPECT_TRUE(loaded.read.has_record);
  EXPECT_EQ(loaded.read.record_count, 3);
  EXPECT_EQ(loaded.name, "Games");
  EXPECT_EQ(loaded.codes, (std::vector<std::string>{"GAME", "AB  ", "C   "}));
}

TEST(ReadConferenceTest, TheFirstEmptySlotEndsTheList) {
  std::vector<std::string> slots;
  for (int i = 0; i < 10; ++i) slots.push_back("A" + std::to_string(i));
  slots.push_back("");
  slots.push_back("LATE");
  const Loaded loaded = load(conference_record("Ten", slots), 0);
  ASSERT_EQ(loaded.codes.size(), 10u);
  EXPECT_EQ(loaded.codes[0], "A0  ");
  EXPECT_EQ(loaded.codes[9], "A9  ");
}

TEST(ReadConferenceTest, LongSlotTextsKeepTheirFirstFourCharacters) {
  // Seven bytes fill a slot with no NUL; the text still ends with the slot.
  const Loaded loaded =
      load(conference_record("Long", {"ABCDE", "ABCDEF", "ABCDEFG", "Q"}), 0);
  EXPECT_EQ(loaded.codes,
            (std::vector<std::string>{"ABCD", "ABCD", "ABCD", "Q   "}));
}

TEST(ReadConferenceTest, ReadsOnlyInsideTheRecord) {
  // No NUL anywhere: the name runs to the record's end and every slot holds
  // seven characters. Nothing past the record shows up.
  const std::string record(kConferenceRecordSize, 'N');
  const Loaded loaded = load(record + std::string(100, 'Z'), 0);
  EXPECT_TRUE(loaded.read.has_record);
  ASSERT_EQ(loaded.codes.size(), kAreaSlotCount);
  EXPECT_EQ(loaded.codes.back(), "NNNN");
  EXPECT_EQ(loaded.name,
            std::string(kConferenceRecordSize - kConferenceNameOffset, 'N'));
}

TEST(ReadConferenceTest, AShortLastRecordEndsWhereTheFileDoes) {
  std::string file = conference_record("A", {"X", "Y"}) +
                     conference_record("Cut", {"ONE", "TWO", "THREE"});
  file.resize(kConferenceRecordSize + kAreaSlotsOffset + 2 * kAreaSlotSize);
  const Loaded loaded = load(file, 1);
  EXPECT_EQ(loaded.codes, (std::vector<std::string>{"ONE ", "TWO "}));
}

// The one rule every mode asks: two or more areas are listed. A short last
// record is a record, here of no area.
TEST(ReadConferenceTest, FewerThanTwoAreasAreNotListed) {
  const std::string file = conference_record("One", {"SOLO"}) +
                           conference_record("None", {}) +
                           conference_record("Two", {"A", "A"}) +
                           conference_record("Cut", {"A", "B"}).substr(0, 9);
  const struct {
    int16_t number;
    bool listed;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    const Loaded loaded = load(file, c.number);
    EXPECT_TRUE(loaded.read.has_record) << c.number;
    EXPECT_EQ(loaded.listed, c.listed) << c.number;
  }
}

// A number without a record reads as one of no areas, and says so, with
// how many records there are.
TEST(ReadConferenceTest, ANumberWithoutARecordHasNoAreas) {
  const std::string three = conference_record("One", {"SOLO"}) +
                            conference_record("Two", {"A", "B"}) +
                            conference_record("Cut", {"A", "B"}).substr(0, 9);
  // Past the end, the record after it would read as a conference.
  const std::string four = three.substr(0, 2 * kConferenceRecordSize) +
                           conference_record("X", {"A", "B"}) +
                           conference_record("Y", {"A", "B"});
  const struct {
    std::string file;
    int16_t number;
    int64_t records;
  } cases[] = {
      {three, 3, 3}, {three, -1, 3}, {three, -32768, 3},
      {four, -2, 4}, {"", 0, 0},
  };
  for (const auto& c : cases) {
    const Loaded loaded = load(c.file, c.number);
    EXPECT_EQ(loaded.read.error, 0) << c.number;
    EXPECT_FALSE(loaded.read.has_record) << c.number;
    EXPECT_EQ(loaded.read.record_count, c.records) << c.number;
    EXPECT_EQ(loaded.codes, std::vector<std::string>{}) << c.number;
    EXPECT_FALSE(loaded.listed) << c.number;
  }
}

}  // namespace

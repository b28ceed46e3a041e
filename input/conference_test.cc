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
  int status;
  std::vector<ConsoleOp> console;
  std::string standard_output;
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
  loaded.status =
      load_conference(&run.files, number, &run.conference, &run.areas);
  loaded.standard_output = output.take();
  loaded.console = recorder_take();
  for (size_t i = 0; i < run.areas.count; ++i) {
    const AreaEntry& entry = run.areas.entries[i];
    loaded.codes.emplace_back(entry.code);
    EXPECT_STREQ(entry.title, "");
    EXPECT_EQ(entry.bytes | entry.files | entry.downloads, 0);
  }
  return loaded;
}

std::vector<ConsoleOp> processing(const std::string& line) {
  return {{OpKind::kForeground, 5, ""}, {OpKind::kText, 0, line}};
}

TEST(LoadConferenceTest, ShowsTheNameAndListsTheCodesInSlotOrder) {
  const std::string file = conference_record("Main board", {"X", "Y"}) +
                           conference_record("Games", {"GAME", "AB", "C"}) +
                           conference_record("Other", {"Z1", "Z2"});
  const Loaded loaded = load(file, 1);
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.console,
            processing("% Processing conference 1 - Games\n\r"));
  EXPECT_EQ(loaded.codes, (std::vector<std::string>{"GAME", "AB  ", "C   "}));
  EXPECT_EQ(loaded.standard_output, "");
}

TEST(LoadConferenceTest, TheFirstEmptySlotEndsTheList) {
  std::vector<std::string> slots;
  for (int i = 0; i < 10; ++i) slots.push_back("A" + std::to_string(i));
  slots.push_back("");
  slots.push_back("LATE");
  const Loaded loaded = load(conference_record("Ten", slots), 0);
  ASSERT_EQ(loaded.codes.size(), 10u);
  EXPECT_EQ(loaded.codes[0], "A0  ");
  EXPECT_EQ(loaded.codes[9], "A9  ");
}

TEST(LoadConferenceTest, LongSlotTextsKeepTheirFirstFourCharacters) {
  // Seven bytes fill a slot with no NUL; the text still ends with the slot.
  const Loaded loaded =
      load(conference_record("Long", {"ABCDE", "ABCDEF", "ABCDEFG", "Q"}), 0);
  EXPECT_EQ(loaded.codes,
            (std::vector<std::string>{"ABCD", "ABCD", "ABCD", "Q   "}));
}

TEST(LoadConferenceTest, ReadsOnlyInsideTheRecord) {
  // No NUL anywhere: the name runs to the record's end and every slot holds
  // seven characters. The whole name is shown with its line end; nothing
  // past the record shows up.
  const std::string record(kConferenceRecordSize, 'N');
  const Loaded loaded = load(record + std::string(100, 'Z'), 0);
  EXPECT_EQ(loaded.status, 0);
  ASSERT_EQ(loaded.codes.size(), kAreaSlotCount);
  EXPECT_EQ(loaded.codes.back(), "NNNN");
  ASSERT_EQ(loaded.console.size(), 2u);
  const std::string& line = loaded.console[1].text;
  const std::string start = "% Processing conference 0 - ";
  EXPECT_EQ(
      line,
      start + std::string(kConferenceRecordSize - kConferenceNameOffset, 'N') +
          "\n\r");
}

TEST(LoadConferenceTest, AShortLastRecordEndsWhereTheFileDoes) {
  std::string file = conference_record("A", {"X", "Y"}) +
                     conference_record("Cut", {"ONE", "TWO", "THREE"});
  file.resize(kConferenceRecordSize + kAreaSlotsOffset + 2 * kAreaSlotSize);
  const Loaded loaded = load(file, 1);
  EXPECT_EQ(loaded.codes, (std::vector<std::string>{"ONE ", "TWO "}));
}

TEST(LoadConferenceTest, FewerThanTwoAreasAreTooFew) {
  const std::string file = conference_record("One", {"SOLO"}) +
                           conference_record("None", {}) +
                           conference_record("Two", {"A", "B"});
  const struct {
    int16_t number;
    std::string name;
  } cases[] = {
      {0, "One"},
      {1, "None"},
  };
  for (const auto& c : cases) {
    const Loaded loaded = load(file, c.number);
    EXPECT_EQ(loaded.status, 1) << c.number;
    EXPECT_EQ(loaded.standard_output, "! Too few areas!\n");
    EXPECT_EQ(loaded.console,
              processing("% Processing conference " + std::to_string(c.number) +
                         " - " + c.name + "\n\r"));
  }
  EXPECT_EQ(load(file, 2).status, 0);
}

// A number without a record is a mistyped number or file, not a conference
// of too few areas: the console says which numbers there are.
TEST(LoadConferenceTest, ANumberWithoutARecordSaysWhichNumbersThereAre) {
  const std::string three = conference_record("One", {"SOLO"}) +
                            conference_record("Two", {"A", "B"}) +
                            conference_record("Cut", {"A", "B"}).substr(0, 9);
  const struct {
    std::string file;
    int16_t number;
    std::string message;
  } cases[] = {
      {three, 3, "the conference data file holds 3 (0 to 2)"},
      {three, -1, "the conference data file holds 3 (0 to 2)"},
      {three, -32768, "the conference data file holds 3 (0 to 2)"},
      {"", 0, "the conference data file is empty"},
  };
  for (const auto& c : cases) {
    const Loaded loaded = load(c.file, c.number);
    const std::string number = std::to_string(c.number);
    EXPECT_EQ(loaded.status, 1) << c.number;
    EXPECT_EQ(loaded.standard_output, "");
    std::vector<ConsoleOp> expected =
        processing("% Processing conference " + number + " - \n\r");
    expected.push_back({OpKind::kForeground, 4, ""});
    expected.push_back(
        {OpKind::kText, 0,
         "! Conference " + number + " has no record: " + c.message + "\n\r"});
    EXPECT_EQ(loaded.console, expected);
  }
  // A short last record is a record, here of no area.
  EXPECT_EQ(load(three, 2).standard_output, "! Too few areas!\n");
}

}  // namespace

#include "input/area_titles.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "input/conference.h"
#include "stats/area_table.h"
#include "tests/board_files.h"
#include "tests/open_board.h"
#include "tests/output_capture.h"

namespace {

// The titles the entries for `slots` get from the areas file `areas`: read
// for the conference alone, or through the table read once for a run.
std::vector<std::string> titles(const std::vector<std::string>& slots,
                                const std::string& areas,
                                bool through_table = false) {
  BoardFiles board;
  board.conference_data = conference_record("C", slots);
  board.areas = areas;
  OpenBoard opened(board);
  EXPECT_EQ(opened.status, 0);
  OutputCapture output;
  Run& run = *opened.run;
  read_conference(&run.files.conference_data, 0, &run.conference, &run.areas);
  if (through_table) {
    static AreaTitleTable table;  // too large for a stack
    EXPECT_EQ(read_area_title_table(&run.files, &table), 0);
    EXPECT_TRUE(table.complete);
    title_areas(table, &run.areas);
  } else {
    EXPECT_EQ(read_area_titles(&run.files, &run.areas), 0);
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < run.areas.count; ++i) {
    out.emplace_back(run.areas.entries[i].title);
  }
  return out;
}

using Titles = std::vector<std::string>;

TEST(ReadAreaTitlesTest, TitlesEveryEntryALineNames) {
  const std::vector<std::string> slots = {"GAME", "AB", "UTIL", "GAME"};
  const struct {
    std::string areas;
    Titles titles;
  } cases[] = {
      {"GAME Games and utilities\n",
       {"Games and utilities", "", "", "Games and utilities"}},
      {"GAME Games and utilities\r\n\x1A",
       {"Games and utilities", "", "", "Games and utilities"}},
      {"AB   Misc\n", {"", "Misc", "", ""}},
      // The fifth character is skipped whatever it is.
      {"UTIL:Tools\n", {"", "", "Tools", ""}},
      // A later line replaces the title whole.
      {"GAME Games and utilities\nGAME Misc\n", {"Misc", "", "", "Misc"}},
      // Case counts, and so do the blanks that fill a short code.
      {"game Lower\nAB Short\nUTI Short\n", {"", "", "", ""}},
      // Only a line end is left out: a last line without one keeps every
      // character, down to a one-character title.
      {"UTIL Tools", {"", "", "Tools", ""}},
      {"GAME Games\nUTIL T", {"Games", "", "T", "Games"}},
      {"UTIL Tools\x1A", {"", "", "Tools", ""}},
      // Six characters with the line end leave the title empty; so do
      // shorter lines.
      {"UTIL \nAB  \nGAME\n", {"", "", "", ""}},
      {"UTIL Tools\nUTIL:\n", {"", "", "", ""}},
      // At most 35 characters are kept.
      {"UTIL " + std::string(40, 't') + "\n",
       {"", "", std::string(35, 't'), ""}},
      {"UTIL " + std::string(35, 't') + "\n",
       {"", "", std::string(35, 't'), ""}},
      // A NUL ends what the line holds, and no character before it is
      // taken for a line end.
      {std::string("UTIL To\0ols\n", 12), {"", "", "To", ""}},
      {"", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titles(slots, c.areas), c.titles) << c.areas;
    EXPECT_EQ(titles(slots, c.areas, true), c.titles) << c.areas;
  }
}

TEST(ReadAreaTitlesTest, ALineLongerThanTheBufferGoesOnAsTheNextLine) {
  // The first 255 characters are one line; the rest, starting "GAME ", is
  // read as another.
  const std::string areas =
      "UTIL " + std::string(250, 'u') + "GAME Spilled\nAB   Misc\n";
  EXPECT_EQ(titles({"GAME", "AB", "UTIL"}, areas),
            (Titles{"Spilled", "Misc", std::string(35, 'u')}));
  EXPECT_EQ(titles({"GAME", "AB", "UTIL"}, areas, true),
            (Titles{"Spilled", "Misc", std::string(35, 'u')}));
}

// A file of more codes than the run's table holds is not taken as whole:
// its conferences are titled by reading it again, as they always were.
TEST(ReadAreaTitlesTest, ATableTooSmallForTheFileSaysSo) {
  std::string areas;
  for (size_t i = 0; i <= AreaTitleTable::kMost; ++i) {
    // Four base-36 digits: a distinct code for each line.
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char line[] = "0000 T\n";
    size_t rest = i;
    for (int at = 3; at >= 0; --at, rest /= 36) line[at] = digits[rest % 36];
    areas += line;
  }
  BoardFiles board;
  board.conference_data = conference_record("C", {"0001", "0002"});
  board.areas = areas;
  OpenBoard opened(board);
  ASSERT_EQ(opened.status, 0);
  static AreaTitleTable table;
  EXPECT_EQ(read_area_title_table(&opened.run->files, &table), 0);
  EXPECT_FALSE(table.complete);
}

}  // namespace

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

// The titles the entries for `slots` get from the areas file `areas`.
std::vector<std::string> titles(const std::vector<std::string>& slots,
                                const std::string& areas) {
  BoardFiles board;
  board.conference_data = conference_record("C", slots);
  board.areas = areas;
  OpenBoard opened(board);
  EXPECT_EQ(opened.status, 0);
  OutputCapture output;
  Run& run = *opened.run;
  read_conference(&run.files.conference_data, 0, &run.conference, &run.areas);
  EXPECT_EQ(read_area_titles(&run.files, &run.areas), 0);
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
  }
}

TEST(ReadAreaTitlesTest, ALineLongerThanTheBufferGoesOnAsTheNextLine) {
  // The first 255 characters are one line; the rest, starting "GAME ", is
  // read as another.
  const std::string areas =
      "UTIL " + std::string(250, 'u') + "GAME Spilled\nAB   Misc\n";
  EXPECT_EQ(titles({"GAME", "AB", "UTIL"}, areas),
            (Titles{"Spilled", "Misc", std::string(35, 'u')}));
}

}  // namespace

#include "app/check.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/output_capture.h"

namespace {

// The return value and the printed text of one check belong together, as most tests hold one
// against the other.
struct Checked {
  int status;
  std::string output;
};

// The number that checks the whole board instead of one conference.
constexpr int16_t kWholeBoard = INT16_MIN;

Checked check(const std::string& conference_data, const std::string& areas,
              const std::string& filebase, int16_t number,
              const ListingLimits& limits = kListingLimits) {
  BoardFiles board;
  board.conference_data = conference_data;
  board.areas = areas;
  board.filebase = filebase;
  const TempDirectory directory;
  const std::string program = lay_out_board(directory.path, board);
  OutputCapture capture;
  const auto storage = std::make_unique<ListingStorage>();
  const Selection selection =
      number == kWholeBoard ? Selection{true, 0} : Selection{false, number};
  const int status =
      run_check(storage.get(), program.c_str(), selection, limits);
  // Standard output is a text stream; on Windows its line ends are CR LF.
  std::string output;
  for (const char c : capture.take()) {
    if (c != '\r') output += c;
  }
  return {status, output};
}

// The output after the paths of the inputs that head it.
std::string after_inputs(const std::string& output) {
  // The paths end at the first blank line, that is, at two line ends in a row; +2 steps over both.
  // Output without a blank line comes back whole, so a comparison then fails with all of the text
  // in view.
  const size_t end = output.find("\n\n");
  return end == std::string::npos ? output : output.substr(end + 2);
}

// The lines of what the check found: warnings, which fail it, and notes.
std::vector<std::string> findings_in(const std::string& output) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    if (line.rfind("warning: ", 0) == 0 || line.rfind("note: ", 0) == 0) {
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool any_warning(const std::vector<std::string>& findings) {
  for (const std::string& line : findings) {
    if (line.rfind("warning: ", 0) == 0) return true;
  }
  return false;
}

// Each finding with the smallest board that shows it: the notes of what a
// sysop may mean, and the warnings of what a run refuses. Every case's list
// is the whole set of findings, so that one given where it does not belong
// fails too.
TEST(CheckConferenceTest, WarnsAboutWhatWouldNotDoWhatTheSysopMeans) {
  const std::string forty(40, 't');
  const struct {
    const char* what;
    std::vector<std::string> slots;
    std::string areas;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a clean conference", {"GAME", "AB"}, "GAME Games\r\nAB   Misc\r\n", {}},
      {"a code of more than four characters",
       {"GAMES1", "AB"},
       "GAME Games\r\nAB   Misc\r\n",
       {"note: slot 1: code \"GAMES1\" has more than four characters; only "
        "\"GAME\" is kept, and no filebase record can match it; give the area "
        "a code of at most four characters"}},
      {"a code in two slots",
       {"GAME", "AB", "GAME"},
       "GAME Games\r\nAB   Misc\r\n",
       {"note: slot 3: code \"GAME\" is also in slot 1; only slot 1 counts "
        "files; remove one of them from the conference's list"}},
      {"a three-letter code with one blank",
       {"WZO", "AB"},
       "WZO Utilities\r\nAB   Misc\r\n",
       {"note: areas file line 1: \"WZO Utilities\" has no blank after its "
        "code \"WZO \", so its title is \"tilities\"; write it as \"WZO  "
        "Utilities\""}},
      {"a two-letter code with one blank",
       {"GAME", "CP"},
       "GAME Games\r\nCP Clip art\r\n",
       {"note: areas file line 2: \"CP Clip art\" titles nothing; its code "
        "\"CP\" is this conference's \"CP  \" without its blanks; write it as "
        "\"CP   Clip art\""}},
      {"a title cut at 35 characters",
       {"GAME", "AB"},
       "AB   Misc\r\nGAME " + forty + "\r\n",
       {"note: areas file line 2: the title of \"GAME\" has 40 characters "
        "and is cut to 35: \"" +
        std::string(35, 't') + "\"; shorten it"}},
      {"a later line gives a short title: nothing is cut, but the title "
       "is replaced",
       {"GAME", "AB"},
       "GAME " + forty + "\r\nGAME Games\r\nAB   Misc\r\n",
       {"note: areas file line 2: \"GAME Games\" titles \"GAME\" again, "
        "replacing the title line 1 gave it; remove one of the two lines"}},
      {"a TAB after a short code",
       {"HR", "AB"},
       "HR\tHam radio\r\nAB   Misc\r\n",
       {"note: areas file line 1: \"HR\u25CBHam radio\" titles nothing: a "
        "control character (a TAB, say) follows its code \"HR\", where blanks "
        "must fill the code to four characters; write it as \"HR   Ham "
        "radio\""}},
      {"a TAB in a title",
       {"GAME", "AB"},
       "GAME Games\tand more\r\nAB   Misc\r\n",
       {"note: areas file line 1: \"GAME Games\u25CBand more\" holds a "
        "control character (a TAB, say) in the title of \"GAME\", which the "
        "reports show as \"\u25CB\"; write it as \"GAME Games and more\""}},
      {"a code in the wrong case",
       {"MXOF", "AB"},
       "mxof Mixed offers\r\nAB   Misc\r\n",
       {"note: areas file line 1: \"mxof Mixed offers\" titles nothing: "
        "its code \"mxof\" is this conference's \"MXOF\" only when case is "
        "ignored, and codes must match exactly; write it as \"MXOF Mixed "
        "offers\""}},
      {"a line that starts with a blank",
       {"CB4", "AB"},
       " CB4 Citizens band\r\nAB   Misc\r\n",
       {"note: areas file line 1: \" CB4 Citizens band\" titles nothing: "
        "it starts with a blank, so its code is \" CB4\" and not this "
        "conference's \"CB4 \"; write it as \"CB4  Citizens band\""}},
      {"a title in UTF-8",
       {"MUS", "AB"},
       "MUS  M\xC3\xBAsica\r\nAB   Misc\r\n",
       {"note: areas file line 1: \"MUS  M\u251C\u2551sica\" is UTF-8: the "
        "title of \"MUS \" is meant as \"M\xC3\xBAsica\", but the reports are "
        "code page 437 and show \"M\u251C\u2551sica\"; convert the areas file "
        "with iconv -f UTF-8 -t CP437"}},
      {"code page 437 letters are no UTF-8",
       {"MUS", "AB"},
       "MUS  M\xA3sica\r\nAB   Misc\r\n",
       {}},
      {"nothing listed",
       {"GAME", "AB"},
       "OTHR Other\r\n",
       {"note: no area is listed, so the reports would have no rows; give "
        "the areas titles in the areas file"}},
      // What a run refuses, with the run's own words; a conference of no
      // area is not told to title its areas.
      {"one area",
       {"GAME"},
       "GAME Games\r\n",
       {"warning: conference 0 lists only 1 area code, so a run refuses it "
        "(\"! Too few areas!\") and --all leaves it out; a conference is "
        "listed with two or more areas"}},
      {"no area",
       {},
       "GAME Games\r\n",
       {"warning: conference 0 lists no area code, so a run refuses it (\"! "
        "Too few areas!\") and --all leaves it out; give the conference its "
        "file areas in the board's setup"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A filebase of no record is a warning of its own.
    const Checked checked = check(conference_record("Main", c.slots), c.areas,
                                  filebase_record(1, 1, "ZZZZ"), 0);
    // A warning fails the check; notes alone do not.
    const bool warned = any_warning(c.warnings);
    EXPECT_EQ(checked.status, warned ? 1 : 0);
    EXPECT_EQ(findings_in(checked.output), c.warnings) << checked.output;
    EXPECT_EQ(checked.output.find("No warnings") != std::string::npos, !warned);
  }
}

// An area without a title is left out of the reports, but its slot is still shown and its files
// counted. With another area listed that is no warning, so the status stays 0.
TEST(CheckConferenceTest, ListsEverySlotAndCountsTheConferencesRecords) {
  // Four records: one in GAME, two in CP and one in OTHR, which the conference does not list. That
  // gives 3 records in its areas and, as only GAME has a title, 1 in its listed areas.
  const std::string filebase =
      filebase_record(1, 1, "GAME") + filebase_record(1, 1, "CP") +
      filebase_record(1, 1, "CP") + filebase_record(1, 1, "OTHR");
  const Checked checked = check(conference_record("Main", {"GAME", "CP"}),
                                "GAME Games and utilities\r\n", filebase, 0);
  EXPECT_EQ(checked.status, 0);
  // Skips the input paths, which differ from machine to machine.
  const size_t start = checked.output.find("Conference 0:");
  ASSERT_NE(start, std::string::npos) << checked.output;
  // The part compared ends with the blank line after the table. The two heading lines take 56
  // characters, so the blank line before the table lies at offset 55 from `start`; searching from
  // 60 passes it and finds the next one. The +2 keeps both line ends.
  EXPECT_EQ(
      checked.output.substr(
          start, checked.output.find("\n\n", start + 60) + 2 - start),
      "Conference 0: Main\n"
      "2 area codes: 1 listed, 1 not listed\n"
      "\n"
      " slot  code    title                                listed   "
      "files\n"
      "    1  \"GAME\"  Games and utilities                  yes          "
      "1\n"
      "    2  \"CP  \"  (no title)                           no           "
      "2\n"
      "\n");
  // The untitled code as an areas-file line, ready for its title.
  EXPECT_NE(checked.output.find("\nUntitled codes, as areas-file lines to "
                                "complete with a title:\nCP   \n"),
            std::string::npos)
      << checked.output;
  EXPECT_NE(checked.output.find("Filebase: 4 records, 3 of them in this "
                                "conference's areas, 1 in its listed areas\n"),
            std::string::npos)
      << checked.output;
}

// The check says which files it read, as found on disk, and which of the
// filebase's codes no conference lists at all, the largest first.
TEST(CheckConferenceTest, NamesItsInputsAndTheCodesOfNoConference) {
  // GAME is listed by conference 0, so its three records must not show up among the codes of no
  // conference.
  std::string filebase = filebase_records(3, "GAME");
  // OLD is listed by the second conference and must be missing from the list, though conference 0,
  // the one checked, lacks it. "toolong" cannot match a four-character code, so its records are
  // summed up on a line of their own.
  const struct {
    const char* code;
    int records;
  } orphans[] = {{"OLD", 5}, {"GONE", 9}, {"ZZZ", 5}, {"toolong", 2}};
  for (const auto& orphan : orphans) {
    filebase += filebase_records(orphan.records, orphan.code);
  }
  // A code another conference lists is no orphan.
  const Checked checked = check(conference_record("Main", {"GAME", "AB"}) +
                                    conference_record("Other", {"OLD", "X"}),
                                "GAME Games\r\nAB   Misc\r\n", filebase, 0);
  // Codes that no conference lists are reported but are not a warning.
  EXPECT_EQ(checked.status, 0);
  const std::vector<std::string> labels = {
      "Configuration:        ", "Areas file:           ",
      "Conference data file: ", "Filebase:             "};
  // Start of the line under comparison; the labels have to open the first four lines in this
  // order.
  size_t at = 0;
  for (const std::string& label : labels) {
    EXPECT_EQ(checked.output.compare(at, label.size(), label), 0)
        << checked.output;
    // Moves to the start of the next line. Were there no further line end, npos + 1 would wrap to
    // 0 and the next label would be compared with the first line, and fail.
    at = checked.output.find('\n', at) + 1;
  }
#if !defined(_WIN32)  // where a name is found in another case
  EXPECT_NE(checked.output.find("/FYLOX.CFG\n"), std::string::npos);
  EXPECT_NE(checked.output.find("/CONF.DAT\n"), std::string::npos);
#endif
  // GONE comes first with 9 records, then ZZZ with 5, its code filled to four characters; the line
  // for longer codes closes the list.
  const std::string tail =
      "\nFilebase codes of no conference, whose files no report shows:\n"
      "  \"GONE\"  9 records\n"
      "  \"ZZZ \"  5 records\n"
      "  (five or more characters)  2 records\n";
  // A shorter output would make the subtraction below wrap around and substr throw; this ends the
  // test with a plain failure instead.
  ASSERT_GE(checked.output.size(), tail.size());
  EXPECT_EQ(checked.output.substr(checked.output.size() - tail.size()), tail);
}

// A filebase of more distinct codes than the tallies hold: the list of
// codes of no conference says that the rest were not counted, rather than
// seem whole.
TEST(CheckConferenceTest, ATableTooSmallForTheCodesIsSaid) {
  std::string filebase;
  // 800 codes, "0000" to "0799", with one record each, so that counts of codes and of records can
  // be worked out from each other.
  for (int i = 0; i < 800; ++i) {
    // Four digits and the terminating null.
    char code[5];
    std::snprintf(code, sizeof code, "%04d", i);
    filebase += filebase_record(1, 1, code);
  }
  ListingLimits small = kListingLimits;
  small.most_codes = 1;  // the fewest slots: room for 768 codes
  const Checked checked =
      check(conference_record("Main", {"0000", "0001"}),
            "0000 First\r\n0001 Second\r\n", filebase, 0, small);
  // A full table is said in the text but does not fail the check.
  EXPECT_EQ(checked.status, 0);
  // Of 800 codes 768 are counted, which leaves 32 records of further codes. The conference lists
  // two of the counted ones, so 766 belong to no conference; 20 are shown by name and 746 remain.
  EXPECT_NE(checked.output.find("  and 746 more codes\n"
                                "  and 32 records of further codes, past the "
                                "768 codes the check counts\n"),
            std::string::npos)
      << checked.output;
  // With room for all, nothing is left out.
  const Checked whole = check(conference_record("Main", {"0000", "0001"}),
                              "0000 First\r\n0001 Second\r\n", filebase, 0);
  // Now all 800 are counted: less the two listed ones and the 20 shown by name, 778 remain.
  EXPECT_NE(whole.output.find("  and 778 more codes\n"), std::string::npos);
  EXPECT_EQ(whole.output.find("further codes"), std::string::npos);
}

// The whole board, one line a conference. A conference that --all leaves
// out for its areas is no fault of the board's, as --all goes on without
// it: its line says why, and the check passes; what the conference's own
// check warns about is said under its line, with its number.
TEST(CheckBoardTest, SaysWhyEachConferenceIsListedOrNot) {
  const std::string listed = conference_record("Main", {"GAME", "AB"});
  const struct {
    const char* what;
    std::string other;  // conference 1's record
    std::string areas;  // or one line that titles GAME
    int status;
    std::string lines;  // from conference 0's line on
  } cases[] = {
      {"one area", conference_record("Solo", {"GAME"}), "", 0,
       "    0      2       1         1  yes            Main\n"
       "    1      1       1         0  no: one area   Solo\n"},
      {"no area", conference_record("Empty", {}), "", 0,
       "    0      2       1         1  yes            Main\n"
       "    1      0       0         0  no: no area    Empty\n"},
      {"a code in two slots", conference_record("Twice", {"GAME", "GAME"}), "",
       0,
       "    0      2       1         1  yes            Main\n"
       "    1      2       2         0  yes            Twice\n"
       "note: conference 1, slot 2: code \"GAME\" is also in slot 1; "
       "only slot 1 counts files; remove one of them from the conference's "
       "list\n"},
      // Said once, after the table, for every conference whose title it
      // replaces.
      {"a title replaced", conference_record("Also", {"GAME", "CP"}),
       "GAME Games\r\nGAME Again\r\n", 0,
       "    0      2       1         1  yes            Main\n"
       "    1      2       1         1  yes            Also\n"
       "\n"
       "note: conferences 0 and 1, areas file line 2: \"GAME Again\" titles "
       "\"GAME\" again, replacing the title line 1 gave it; remove one of the "
       "two lines\n"},
      // A listed conference with nothing titled: its reports are an empty
      // table, which a sysop may mean.
      {"nothing titled", conference_record("Bare", {"CP", "AB"}), "", 0,
       "    0      2       1         1  yes            Main\n"
       "    1      2       0         2  yes            Bare\n"
       "note: conference 1 has no area titled, so its reports would have no "
       "rows; give the areas titles in the areas file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFiles board;
    board.conference_data = listed + c.other;
    board.areas = c.areas.empty() ? "GAME Games\r\n" : c.areas;
    board.filebase = filebase_record(1, 1, "GAME");
    const TempDirectory directory;
    const std::string program = lay_out_board(directory.path, board);
    OutputCapture capture;
    const auto storage = std::make_unique<ListingStorage>();
    const int status =
        run_check(storage.get(), program.c_str(), Selection{true, 0});
    std::string output;
    for (const char c : capture.take()) {
      if (c != '\r') output += c;
    }
    EXPECT_EQ(status, c.status) << output;
    const size_t start = output.find("    0  ");
    ASSERT_NE(start, std::string::npos) << output;
    EXPECT_EQ(output.substr(start, c.lines.size()), c.lines);
    EXPECT_EQ(output.find("No warnings") != std::string::npos, c.status == 0);
  }
}

// The board keeps so many notes about areas-file lines; past them it says
// how many more there are, and counts them all in its verdict.
TEST(CheckBoardTest, NotesPastTheTableAreCountedAndSaidAsMore) {
  BoardFiles board;
  board.conference_data = conference_record("Main", {"GAME", "AB"}) +
                          conference_record("Solo", {"X"});
  // Each line after the first titles GAME again: one note a line.
  constexpr int kAgain = 8200;
  board.areas = "GAME Games\r\n";
  for (int i = 0; i < kAgain; ++i) board.areas += "GAME Again\r\n";
  board.filebase = filebase_record(1, 1, "GAME");
  const TempDirectory directory;
  const std::string program = lay_out_board(directory.path, board);
  OutputCapture capture;
  const auto storage = std::make_unique<ListingStorage>();
  const int status =
      run_check(storage.get(), program.c_str(), Selection{true, 0});
  std::string output;
  for (const char c : capture.take()) {
    if (c != '\r') output += c;
  }
  EXPECT_EQ(status, 0);
  const std::vector<std::string> findings = findings_in(output);
  const std::string kept = "note: conference 0, areas file line ";
  size_t said = 0;
  for (const std::string& line : findings) said += line.rfind(kept, 0) == 0;
  EXPECT_EQ(said, AreaLineNotes::kMost);
  // The first lines' notes are kept, in the order of the lines.
  EXPECT_NE(output.find(kept + "2: \"GAME Again\" titles"), std::string::npos);
  EXPECT_NE(output.find(kept + std::to_string(AreaLineNotes::kMost + 1) +
                        ": \"GAME Again\" titles"),
            std::string::npos);
  EXPECT_EQ(output.find(kept + std::to_string(AreaLineNotes::kMost + 2) + ":"),
            std::string::npos);
  const std::string more = "note: and " +
                           std::to_string(kAgain - AreaLineNotes::kMost) +
                           " more notes about areas-file lines\n";
  EXPECT_NE(output.find(more), std::string::npos);
  EXPECT_NE(output.find("No warnings, " + std::to_string(kAgain) + " notes.\n"),
            std::string::npos);
}

TEST(CheckConferenceTest, ANumberWithoutARecordSaysHowManyThereAre) {
  const std::string two =
      conference_record("A", {"X", "Y"}) + conference_record("B", {"X", "Y"});
  const struct {
    int16_t number;
    std::string conference_data;
    std::string expected;
  } cases[] = {
      {2, two,
       "Conference 2 has no record: the conference data file holds 2 (0 to "
       "1).\n"},
      {-1, two,
       "Conference -1 has no record: the conference data file holds 2 (0 to "
       "1).\n"},
      {0, "",
       "Conference 0 has no record: the conference data file is empty.\n"},
  };
  for (const auto& c : cases) {
    const Checked checked =
        check(c.conference_data, "", filebase_record(1, 1, "X"), c.number);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(after_inputs(checked.output), c.expected);
  }
}

// A run refuses a filebase of no whole record before it reads a conference,
// so either check says that refusal first, and nothing it would not reach.
TEST(CheckConferenceTest, AnEmptyFilebaseIsRefusedBeforeTheConference) {
  const std::string listed = conference_record("A", {"X", "Y"});
  for (const int16_t number : {int16_t{0}, int16_t{5}, kWholeBoard}) {
    SCOPED_TRACE(number);
    const Checked checked = check(listed, "X    Ex\r\n", "short", number);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(after_inputs(checked.output),
              "warning: the filebase holds no record, so a run refuses it "
              "(\"it holds no record; the reports are kept\") rather than "
              "list every area as empty\n");
  }
}

}  // namespace

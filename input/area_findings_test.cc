#include "input/area_findings.h"

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"

namespace {

// A conference's record and the table its slots make, as a run reads them.
struct Conference {
  ConferenceRecord record{};
  AreaTable table{};
};

Conference conference_of(const std::vector<std::string>& slots) {
  Conference made;
  const std::string bytes = conference_record("C", slots);
  std::memcpy(made.record.bytes.data(), bytes.data(), bytes.size());
  for (size_t i = 0; i < conference_slot_count(made.record); ++i) {
    const std::string_view slot = conference_slot(made.record, i);
    area_table_append(&made.table, slot.data(), slot.size());
  }
  return made;
}

const char* kind_name(AreaLineFinding::Kind kind) {
  switch (kind) {
    case AreaLineFinding::kLeadingBlank:
      return "leading blank";
    case AreaLineFinding::kControlAfterCode:
      return "control after code";
    case AreaLineFinding::kCaseDiffers:
      return "case differs";
    case AreaLineFinding::kCodeUnpadded:
      return "code unpadded";
    case AreaLineFinding::kTitledAgain:
      return "titled again";
    case AreaLineFinding::kNoBlankAfterCode:
      return "no blank after code";
    case AreaLineFinding::kControlInTitle:
      return "control in title";
    case AreaLineFinding::kUtf8Title:
      return "utf-8 title";
    case AreaLineFinding::kTitleCut:
      return "title cut";
  }
  return "?";
}

// A finding as one line a case can show: its kind, line and code, then
// what the kind's words take from it.
std::string described(const AreaLineFinding& f) {
  std::string out = std::string(kind_name(f.kind)) + " " +
                    std::to_string(f.line) + " [" + f.code.text + "]";
  const auto part = [&](const char* name, TextSpan span) {
    out += std::string(" ") + name + "=" + std::string(span_of(f.text, span));
  };
  switch (f.kind) {
    case AreaLineFinding::kLeadingBlank:
      out += std::string(" read=[") + f.read_code.text + "]";
      part("meant", f.meant_title);
      break;
    case AreaLineFinding::kControlAfterCode:
    case AreaLineFinding::kCaseDiffers:
    case AreaLineFinding::kCodeUnpadded:
      part("word", f.word);
      part("meant", f.meant_title);
      break;
    case AreaLineFinding::kTitledAgain:
      out += " after " + std::to_string(f.earlier_line);
      break;
    case AreaLineFinding::kNoBlankAfterCode:
      part("title", f.title);
      if (f.rewritable) part("meant", f.meant_title);
      break;
    case AreaLineFinding::kControlInTitle:
      part("title", f.title);
      out += " control=" + std::to_string(f.control);
      break;
    case AreaLineFinding::kUtf8Title:
      part("title", f.title);
      break;
    case AreaLineFinding::kTitleCut:
      out += " of " + std::to_string(f.title_length) +
             " text=" + std::string(f.text);
      break;
  }
  return out;
}

void describe_into(void* to, const AreaLineFinding& finding) {
  static_cast<std::vector<std::string>*>(to)->push_back(described(finding));
}

// The findings of the areas file `areas` for a conference of `slots`.
std::vector<std::string> findings(const std::vector<std::string>& slots,
                                  const std::string& areas) {
  Conference conference = conference_of(slots);
  TempDirectory directory;
  write_file(directory / "FYLOX.ARE", areas);
  static RunFiles files;
  EXPECT_TRUE(dos_text_open(&files.areas, (directory / "FYLOX.ARE").c_str()));
  // Titled first, as the check finds the table.
  EXPECT_EQ(read_area_titles(&files, &conference.table), 0);
  std::vector<std::string> found;
  const int count = find_area_line_findings(
      &files.areas, conference.table, AreaLineSink{describe_into, &found});
  EXPECT_EQ(count, static_cast<int>(found.size()));
  dos_text_close(&files.areas);
  return found;
}

using Found = std::vector<std::string>;

TEST(FindAreaLineFindingsTest, SaysWhatEachLineDoesToTheCodes) {
  const std::vector<std::string> slots = {"GAME",
                                          "UTIL",
                                          "CB",
                                          "HR",
                                          "mxof",
                                          "MUS",
                                          "\x8E"
                                          "B"};
  const struct {
    std::string areas;
    Found found;
  } cases[] = {
      {"GAME Games\r\nUTIL Utilities\r\n\x1A", {}},
      // Lines of no code of the conference, however they look, are
      // another's.
      {"ZZZZ Other\nzz Other\n X Other\n", {}},
      {" CB Citizens\n", {"leading blank 1 [CB  ] read=[ CB ] meant=Citizens"}},
      {"HR\tHam radio\n",
       {"control after code 1 [HR  ] word=HR meant=Ham radio"}},
      {"MXOF Mixed\n", {"case differs 1 [mxof] word=MXOF meant=Mixed"}},
      // Only ASCII letters have a case: code page 437's other letters do
      // not.
      {"\x8E"
       "b   Umlaut\n",
       {"case differs 1 [\x8E"
        "B  ] word=\x8E"
        "b meant=Umlaut"}},
      {"\x84"
       "B   Umlaut\n",
       {}},
      {"CB Citizens\n", {"code unpadded 1 [CB  ] word=CB meant=Citizens"}},
      {"GAME One\nUTIL Two\nGAME Three\n", {"titled again 3 [GAME] after 1"}},
      // The fifth character is skipped; a first word of a code's length
      // or longer cannot be put right by blanks.
      {"UTILxTools\n", {"no blank after code 1 [UTIL] title=Tools"}},
      {"CB  xTools\n",
       {"no blank after code 1 [CB  ] title=Tools meant=xTools"}},
      {"GAME Ga\tmes\n", {"control in title 1 [GAME] title=Ga\tmes control=9"}},
      {"MUS  M\xC3\xBAsica\n", {"utf-8 title 1 [MUS ] title=M\xC3\xBAsica"}},
      // Code page 437 text that is not UTF-8 is meant as it stands.
      {"MUS  M\xA3sica\n", {}},
      // A line that titles again and spoils its title says both.
      {"GAME A\nGAME B\t\xC3\xA9\n",
       {"titled again 2 [GAME] after 1",
        "control in title 2 [GAME] title=B\t\xC3\xA9 control=9",
        "utf-8 title 2 [GAME] title=B\t\xC3\xA9"}},
      // Only the title the code keeps is cut, from the line that gave it.
      {"UTIL " + std::string(40, 'u') + "\nGAME " + std::string(36, 'g') +
           "\nGAME Short\n",
       {"titled again 3 [GAME] after 2",
        "title cut 1 [UTIL] of 40 text=" + std::string(35, 'u')}},
      // Lines too short for a title, and a last line without its end.
      {"GAME\nUTIL", {}},
      {"GAME\nGAME", {"titled again 2 [GAME] after 1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findings(slots, c.areas), c.found) << c.areas;
  }
}

TEST(FindAreaLineFindingsTest, CountsALongLineOnceAndACodeOfTwoSlotsOnce) {
  // A line longer than one read is one line of the file.
  const std::string areas =
      "ZZZZ " + std::string(300, 'z') + "\nGAME A\nGAME B\n";
  EXPECT_EQ(findings({"GAME", "UTIL", "GAME"}, areas),
            Found{"titled again 3 [GAME] after 2"});
  EXPECT_EQ(findings({"GAME", "GAME"}, "GAME " + std::string(36, 'g') + "\n"),
            Found{"title cut 1 [GAME] of 36 text=" + std::string(35, 'g')});
}

TEST(FindSlotFindingsTest, SaysEachSlotThatDoesNotCountAsItSeems) {
  const Conference conference =
      conference_of({"GAMES1", "GAME", "UTIL", "GAME", "ABCDEFG"});
  const SlotFindings found =
      find_slot_findings(conference.record, conference.table);
  ASSERT_EQ(found.count, 4u);
  const SlotFinding& first = found.findings[0];
  EXPECT_EQ(first.kind, SlotFinding::kLongCode);
  EXPECT_EQ(first.slot, 0);
  EXPECT_STREQ(first.stored, "GAMES1");
  EXPECT_STREQ(first.code.text, "GAME");
  // Slot 1 repeats slot 0's kept code; so does slot 3.
  EXPECT_EQ(found.findings[1].kind, SlotFinding::kRepeated);
  EXPECT_EQ(found.findings[1].slot, 1);
  EXPECT_EQ(found.findings[1].first_slot, 0);
  EXPECT_EQ(found.findings[2].slot, 3);
  EXPECT_EQ(found.findings[2].first_slot, 0);
  EXPECT_EQ(found.findings[3].kind, SlotFinding::kLongCode);
  EXPECT_STREQ(found.findings[3].stored, "ABCDEFG");
  EXPECT_STREQ(found.findings[3].code.text, "ABCD");

  const Conference plain = conference_of({"GAME", "UTIL", "AB"});
  EXPECT_EQ(find_slot_findings(plain.record, plain.table).count, 0u);
}

AreaLineFinding finding_at(int line, const char* text) {
  AreaLineFinding finding{};
  finding.kind = AreaLineFinding::kTitledAgain;
  finding.line = line;
  finding.code = pad_area_code("GAME", 4);
  finding.text = text;
  finding.earlier_line = 1;
  return finding;
}

AreaLineNotes g_notes;  // too large for a stack

TEST(AreaLineNotesTest, KeepsEachFindingOnceWithTheConferencesItConcerns) {
  area_line_notes_reset(&g_notes);
  char text[] = "GAME Again";
  area_line_notes_add(&g_notes, finding_at(5, text), 2);
  // The table keeps its own copy of the text.
  std::memset(text, 'x', sizeof text - 1);
  area_line_notes_add(&g_notes, finding_at(3, "UTIL Again"), 2);
  for (const int16_t conference : {4, 7, 9}) {
    area_line_notes_add(&g_notes, finding_at(5, "GAME Again"), conference);
  }
  // The same line with other words is another finding.
  AreaLineFinding other = finding_at(5, "GAME Again");
  other.earlier_line = 2;
  area_line_notes_add(&g_notes, other, 4);

  ASSERT_EQ(g_notes.count, 3u);
  area_line_notes_sort(&g_notes);
  const auto& by_line = [&](size_t i) -> const AreaLineNotes::Note& {
    return g_notes.notes[g_notes.order[i]];
  };
  EXPECT_EQ(by_line(0).finding.line, 3);
  EXPECT_EQ(by_line(1).finding.text, "GAME Again");
  EXPECT_EQ(by_line(1).conferences, 4);
  EXPECT_EQ(by_line(1).named[0], 2);
  EXPECT_EQ(by_line(1).named[2], 7);
  EXPECT_EQ(by_line(2).finding.earlier_line, 2);
  EXPECT_EQ(by_line(2).conferences, 1);
  EXPECT_EQ(g_notes.not_kept, 0);
}

TEST(AreaLineNotesTest, CountsWhatItHasNoRoomFor) {
  area_line_notes_reset(&g_notes);
  const std::string text(kAreasLineSize - 1, 'x');
  for (int line = 1; line <= static_cast<int>(AreaLineNotes::kMost) + 2;
       ++line) {
    area_line_notes_add(&g_notes, finding_at(line, text.c_str()), 0);
  }
  EXPECT_EQ(g_notes.count, AreaLineNotes::kMost);
  EXPECT_EQ(g_notes.not_kept, 2);
  // One it holds is still found as itself.
  area_line_notes_add(&g_notes, finding_at(1, text.c_str()), 1);
  EXPECT_EQ(g_notes.notes[0].conferences, 2);
  EXPECT_EQ(g_notes.not_kept, 2);
}

struct Adding {
  AreaLineNotes* notes;
  int16_t conference;
};

void add_into(void* to, const AreaLineFinding& finding) {
  const auto& adding = *static_cast<const Adding*>(to);
  area_line_notes_add(adding.notes, finding, adding.conference);
}

// The notes as said: each finding's line, kind, text and conferences, in
// sorted order.
std::vector<std::string> said(AreaLineNotes* notes) {
  area_line_notes_sort(notes);
  std::vector<std::string> lines;
  for (size_t i = 0; i < notes->count; ++i) {
    const AreaLineNotes::Note& note = notes->notes[notes->order[i]];
    std::string line = described(note.finding) + " for";
    for (int k = 0; k < note.conferences && k < 3; ++k) {
      line += " " + std::to_string(note.named[k]);
    }
    lines.push_back(line + " of " + std::to_string(note.conferences));
  }
  return lines;
}

AreaLineNotes g_each;  // too large for a stack

// Conferences gathered many to a reading of the file keep the same notes,
// in the same order, as each conference's findings kept in turn: those of
// several conferences once, those of one line by the first conference
// they concern, a cut title after its conference's line notes.
TEST(AreaLineNotesTest, GatheringManyToAReadingKeepsEachConferencesOrder) {
  const std::vector<std::vector<std::string>> kinds = {
      {"GAME", "UTIL"}, {"util", "CB"}, {"CB", "GAME", "HR"}};
  const std::string areas = "GAME " + std::string(40, 'g') +
                            "\nUTIL Tools\n CB Citizens\nGAME Again\n"
                            "UTIL " +
                            std::string(36, 'u') + "\nhr   Ham\nCB   Radio\n";
  TempDirectory directory;
  write_file(directory / "FYLOX.ARE", areas);
  static RunFiles files;
  ASSERT_TRUE(dos_text_open(&files.areas, (directory / "FYLOX.ARE").c_str()));
  area_line_notes_reset(&g_notes);
  area_line_notes_reset(&g_each);
  // Past one reading's worth, so that the last go through a second.
  const int count = static_cast<int>(AreaLineNotes::kBatch) + 6;
  for (int n = 0; n < count; ++n) {
    Conference conference = conference_of(kinds[static_cast<size_t>(n) % 3]);
    EXPECT_EQ(read_area_titles(&files, &conference.table), 0);
    const auto number = static_cast<int16_t>(n);
    area_line_notes_gather(&g_notes, &files.areas, conference.table, number);
    Adding adding{&g_each, number};
    find_area_line_findings(&files.areas, conference.table,
                            AreaLineSink{add_into, &adding});
  }
  area_line_notes_finish(&g_notes, &files.areas);
  dos_text_close(&files.areas);
  const std::vector<std::string> each = said(&g_each);
  EXPECT_EQ(said(&g_notes), each);
  // Line 5 titles UTIL again and cuts its title for the first kind of
  // conference, and is the lower-case code of the second: the first's cut
  // title comes before the second's note, though the second's was found
  // first in a reading shared by both.
  const auto at = [&](const std::string& start) {
    for (size_t i = 0; i < each.size(); ++i) {
      if (each[i].rfind(start, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  };
  const int again = at("titled again 5 [UTIL]");
  ASSERT_GE(again, 0);
  EXPECT_EQ(at("title cut 5 [UTIL]"), again + 1);
  EXPECT_EQ(at("case differs 5 [util]"), again + 2);
}

}  // namespace

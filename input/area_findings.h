#ifndef FYLOX_INPUT_AREA_FINDINGS_H_
#define FYLOX_INPUT_AREA_FINDINGS_H_

/// What a conference's areas hold that a run takes as written but its sysop
/// would not see as meant: slots whose codes no record can match or that
/// repeat a code, and areas-file lines that miss the code they were written
/// for, title a code twice or spoil a title. Each is returned as a plain
/// record of facts for the check to word; nothing here shows anything, and
/// a run titles and counts as before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/area_titles.h"
#include "input/conference.h"
#include "input/dos_text.h"
#include "stats/area_table.h"

/// A slot of the conference record whose code does not count as it seems.
struct SlotFinding {
  enum Kind : uint8_t {
    kLongCode,  // more than four characters, of which the table keeps four
    kRepeated,  // the code of an earlier slot, which counts its files
  };
  Kind kind;
  int slot;                        // from 0
  int first_slot;                  // kRepeated: the earlier slot, from 0
  char stored[kAreaSlotSize + 1];  // the slot's text as the record holds it
  AreaCode code;                   // the code the table keeps for the slot
};

/// Every finding of one conference's slots, in slot order: at most two a
/// slot.
struct SlotFindings {
  std::array<SlotFinding, 2 * kMaxAreas> findings;
  size_t count;
};
SlotFindings find_slot_findings(const ConferenceRecord& record,
                                const AreaTable& table);

/// A part of an areas-file finding's text, so that a finding copied with
/// its text keeps its parts.
struct TextSpan {
  uint16_t at;
  uint16_t length;
};

/// One areas-file line, as it bears on one conference's codes.
struct AreaLineFinding {
  enum Kind : uint8_t {
    // Lines that title nothing, though written for one of the codes:
    kLeadingBlank,      // a blank starts it, and so the code read from it
    kControlAfterCode,  // a control character (a TAB) fills out the code
    kCaseDiffers,       // its code is one only when case is ignored
    kCodeUnpadded,      // its code is one without the blanks filling it
    // Lines that title one of the codes:
    kTitledAgain,       // an earlier line titled it; this one replaces it
    kNoBlankAfterCode,  // the fifth character, always skipped, is not blank
    kControlInTitle,    // the title holds a control character
    kUtf8Title,         // the title is UTF-8 beyond ASCII
    // Once every line is read:
    kTitleCut,  // the title the code keeps was cut to 35 characters
  };
  Kind kind;
  int line;       // of the areas file, a line longer than a read counted once
  AreaCode code;  // the conference's code it concerns
  // The line without its line end; for kTitleCut, the title as cut.
  std::string_view text;
  TextSpan title;        // of `text`: the title as the reader takes it
  TextSpan word;         // of `text`: the code as a person reads it, its
                         // first word
  TextSpan meant_title;  // of `text`: the title as a person reads it, what
                         // follows the first word and the blanks after it
  AreaCode read_code;    // kLeadingBlank: the code the reader takes
  int earlier_line;      // kTitledAgain: the line that titled it before
  int title_length;      // kTitleCut: before the cut
  char control;          // kControlInTitle: the title's first control
                         // character
  // kNoBlankAfterCode: whether the first word is shorter than a code, so
  // that the line can be written as meant.
  bool rewritable;
};

/// The part `span` of `text`.
inline std::string_view span_of(std::string_view text, TextSpan span) {
  return std::string_view(text.data() + span.at, span.length);
}

/// Where each finding goes as it is found; its `text` lasts only the call.
struct AreaLineSink {
  void (*found)(void* to, const AreaLineFinding& finding);
  void* to;
};

/// Reads the areas file from its start, as read_area_titles titles
/// `table` from it, and hands `sink` each finding about its lines in the
/// order of the lines, then the titles cut to 35 characters, in slot order.
/// A code that several slots hold is the concern of its first. How many
/// findings.
int find_area_line_findings(DosText* areas, const AreaTable& table,
                            const AreaLineSink& sink);

/// Whether `a` and `b` say the same of the same line: their texts and
/// every part alike.
bool same_area_line_finding(const AreaLineFinding& a, const AreaLineFinding& b);

/// The findings of many conferences, each kept once with the conferences
/// it concerns, as a board is gone through: a line that misses a code
/// three conferences list is said once for the three. The texts are copied
/// in, so that the table holds as many findings as it counts.
struct AreaLineNotes {
  static constexpr size_t kMost = 8192;
  static constexpr size_t kSlots = 2 * kMost;  // a power of two
  struct Note {
    AreaLineFinding finding;  // its text in `pool`
    int conferences;          // how many it concerns
    int16_t named[3];         // the first of them
  };
  std::array<Note, kMost> notes;  // in the order first found
  size_t count;
  int not_kept;  // findings past the table's room, counted only
  std::array<int32_t, kSlots> slots;  // index + 1 into notes, 0 for none
  std::array<char, kMost * kAreasLineSize> pool;
  size_t pool_used;
  std::array<uint16_t, kMost> order;  // by line, once sorted
  // Conferences whose findings are still to be found, copied as they come,
  // so that one reading of the areas file serves up to kBatch of them.
  static constexpr size_t kBatch = 64;
  std::array<AreaTable, kBatch> waiting;
  std::array<int16_t, kBatch> waiting_conference;
  size_t waiting_count;
};

void area_line_notes_reset(AreaLineNotes* notes);

/// Keeps `finding` as one of conference `conference`'s.
void area_line_notes_add(AreaLineNotes* notes, const AreaLineFinding& finding,
                         int16_t conference);

/// Keeps the findings of the areas file's lines for conference
/// `conference`'s `table` in `notes`, as find_area_line_findings finds
/// them. The table waits, copied, until kBatch have come; then the file is
/// read once for all of them. area_line_notes_finish reads it for those
/// still waiting, and the notes are whole after it.
void area_line_notes_gather(AreaLineNotes* notes, DosText* areas,
                            const AreaTable& table, int16_t conference);
void area_line_notes_finish(AreaLineNotes* notes, DosText* areas);

/// Orders the notes kept by line, and those of one line as one conference
/// after another would have found them: by the first conference each
/// concerns, then as they came.
void area_line_notes_sort(AreaLineNotes* notes);

#endif  // FYLOX_INPUT_AREA_FINDINGS_H_

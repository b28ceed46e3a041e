#ifndef FYLOX_APP_CHECK_FINDINGS_H_
#define FYLOX_APP_CHECK_FINDINGS_H_

#include <cstdint>

#include "console/words.h"
#include "input/area_findings.h"
#include "input/conference.h"
#include "input/dos_text.h"
#include "stats/area_table.h"

/// The check's notes about a conference's areas: the facts input/ finds,
/// each said in console/findings' words as a line of its own, "note: " and
/// the words, into `out`.

/// The findings of a conference's slots, the conference named where it is
/// one of the board's (`conference` from 0), else -1. How many.
int say_slot_findings(const ConferenceRecord& record, const AreaTable& table,
                      int conference, const Words& out);

/// The findings of the areas file's lines for one conference's `table`,
/// in the order found. How many.
int say_area_line_findings(DosText* areas, const AreaTable& table,
                           const Words& out);

/// Keeps the findings of the areas file's lines for conference
/// `conference`'s `table` in `notes`, to be said once for the board.
void gather_area_line_notes(DosText* areas, const AreaTable& table,
                            int16_t conference, AreaLineNotes* notes);

/// The notes kept, in the order of the lines, each naming the conferences
/// it concerns, then how many more the table had no room for. How many.
int say_area_line_notes(AreaLineNotes* notes, const Words& out);

#endif  // FYLOX_APP_CHECK_FINDINGS_H_

#ifndef FYLOX_APP_CHECK_FINDINGS_H_
#define FYLOX_APP_CHECK_FINDINGS_H_

#include <cstdint>

#include "app/listing.h"
#include "console/words.h"
#include "input/area_findings.h"
#include "input/conference.h"
#include "input/dos_text.h"
#include "input/input_files.h"
#include "input/input_findings.h"
#include "report/planned_totals.h"
#include "report/report_files.h"
#include "report/set_limits.h"
#include "stats/area_table.h"
#include "stats/code_tallies.h"

/// What only the check shows of the inputs: the facts input/ finds, each
/// said in console/findings' words as a line of its own, "warning: " or
/// "note: " and the words, into `out`.

/// Each of `faults`: the warnings (those a run shows as its "! " lines,
/// in the same words, and the empty filebase it refuses), a failed read of
/// the areas file's start shown as a run shows it, then the notes. How
/// many fail the check.
int say_input_faults(const RunFiles& files, const InputFaults& faults,
                     const Words& out);

/// The refusal of a filebase of no whole record, which a run meets before
/// it reads a conference.
void say_empty_filebase(const Words& out);

/// For a configuration that could not be used: whether a byte-order mark,
/// which becomes the start of the filebase's path, is why. 1 when it
/// warned.
int say_configuration_mark(const char* configuration_path, const Words& out);

/// The findings of a conference's slots, the conference named where it is
/// one of the board's (`conference` from 0), else -1. How many.
int say_slot_findings(const ConferenceRecord& record, const AreaTable& table,
                      int conference, const Words& out);

/// The findings of the areas file's lines for one conference's `table`,
/// in the order found. How many.
int say_area_line_findings(DosText* areas, const AreaTable& table,
                           const Words& out);

/// Keeps the findings of the areas file's lines for conference
/// `conference`'s `table` in `notes`, to be said once for the board once
/// area_line_notes_finish has found those of the last conferences.
void gather_area_line_notes(DosText* areas, const AreaTable& table,
                            int16_t conference, AreaLineNotes* notes);

/// The notes kept, in the order of the lines, each naming the conferences
/// it concerns, then how many more the table had no room for. How many.
int say_area_line_notes(AreaLineNotes* notes, const Words& out);

/// Why a run refuses conference `conference` of `table`, a warning; 1 when
/// it does.
int say_refusal(int conference, const AreaTable& table, const Words& out);

/// That a listed conference of `table` has no area titled, a note, naming
/// the conference where it is one of the board's (`conference` from 0),
/// else -1; 1 when it noted.
int say_nothing_titled(const AreaTable& table, int conference,
                       const Words& out);

/// After a blank line, the untitled codes of one conference's `table`, or
/// of the board's `tallies` in the order they came, each once, under their
/// heading: nothing when there are none.
void say_untitled_entries(const AreaTable& table, const Words& out);
void say_untitled_codes(const CodeTallies& tallies, const Words& out);

/// After a blank line, the codes of `tallies` that no conference claimed,
/// largest first, and how many more there are and how many records the
/// tallies had no room for: nothing when there are none.
void say_unclaimed_codes(const CodeTallies& tallies, const Words& out);

/// Records past the last conference number, which no run can be given, of
/// the conference data file's `records`. 1 when it noted them.
int say_records_past_numbers(int64_t records, const Words& out);

/// The report side of one conference's check: under its heading, what a
/// run would do with each file of `planned`, in the order a run writes them.
void say_report_plans(const PlannedReports& planned, const Words& out);

/// A warning for each report of `planned` that a run would be refused, or,
/// for the board's summary, each that refused_alone tells alone; `run`
/// names what fails ("a run", "--all"). How many.
int say_refused_reports(const PlannedReports& planned, const char* run,
                        const Words& out);
int say_refused_alone(const PlannedReports& planned, const char* run,
                      const Words& out);

/// The board's `totals`: the warning of the refusals for a directory, the
/// counts, and the reports rewritten in place, once for each reason. How
/// many warnings it said (the refusals told alone are said as they come).
int say_planned_totals(const PlannedTotals& totals, const Words& out);

/// Each limit a run would meet, as the failure of its first file there:
/// first the descriptors its files take (`files`), which the run finds
/// short before it touches any, then the file-size limit and the room of
/// the file system, as `seen`; `run` names the run ("a run", "--all").
/// How many warnings.
int say_limits(const LimitsSeen& seen, const OpenFileRoom& files,
               const char* run, const Words& out);

#endif  // FYLOX_APP_CHECK_FINDINGS_H_

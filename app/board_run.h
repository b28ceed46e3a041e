#ifndef FYLOX_APP_BOARD_RUN_H_
#define FYLOX_APP_BOARD_RUN_H_

#include <array>
#include <cstdint>

#include "app/run_sequence.h"
#include "input/record_layout.h"
#include "platform/parallel.h"
#include "report/report_files.h"
#include "stats/code_tallies.h"

/// The board-wide run: the reports of every conference with two or more
/// areas, from one scan of the filebase, each byte for byte what a run for
/// that conference alone writes, and replaced under the same rules.
///
/// The inputs are opened as for a run. Then the count of listed conferences
/// against all records, one scan, and each conference in order: a listed one
/// with its name, totals and reports as its own run shows them, one of a
/// single area with a line saying it is not listed, one without areas with
/// nothing. A report that cannot be written is reported and the run goes on
/// with the next conference. When the codes of the listed conferences are
/// more than the tallies hold, they are taken a run of conferences at a
/// time, each with a scan of its own.

/// A conference whose lines wait until its reports, put in place by other
/// threads together with those of the conferences around it, have reached
/// the disk.
struct PendingConference {
  int16_t number;
  bool listed;   // false: a conference of a single area
  size_t piece;  // where listed: its reports' piece of the queue
  ConferenceTotals totals;
  char name[kConferenceRecordSize + 1];
};

/// What the board-wide run keeps besides its Run, too large for a stack:
/// the code tallies, the conferences on their way and the queue that puts
/// their reports in place.
struct BoardStorage {
  CodeTallies tallies;
  std::array<PreparedReports, kBoardWindow> prepared;
  std::array<PendingConference, 4 * kBoardWindow> pending;
  WorkQueue commits;
  // The first listed conferences of a scan, whose reports are opened while
  // it runs, into the first slots.
  WorkQueue openers;
  const ReportRules* rules;
  std::array<int16_t, kBoardWindow> early;
  size_t early_count;
};

/// 0 when every listed conference's reports were written; 1 when any was
/// not, no conference is listed, or an input fails (which ends the run).
int run_board(Run* run, BoardStorage* storage, const char* program_path);

#endif  // FYLOX_APP_BOARD_RUN_H_

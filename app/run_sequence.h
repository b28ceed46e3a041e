#ifndef FYLOX_APP_RUN_SEQUENCE_H_
#define FYLOX_APP_RUN_SEQUENCE_H_

#include <cstdint>

#include "input/conference.h"
#include "input/filebase_scan.h"
#include "input/input_files.h"
#include "stats/area_table.h"

/// A conference's run: its stages in their fixed order, and all the state
/// they share, in one record that the run owns and hands to each stage.

/// Everything one run reads and writes. Zero-filled is a fresh run; it is
/// large (mostly the scan's blocks), so it lives in static storage or
/// wherever the caller keeps big things, never on a thread's stack.
struct Run {
  RunFiles files;
  int16_t conference_number;
  int64_t record_count;  // whole filebase records measured before the scan
  ConferenceRecord conference;
  AreaTable areas;
  ConferenceTotals totals;
  FilebaseScan scan;
};


/// The stages of a run after the command line, in their fixed order: open
/// the inputs beside `program_path`, measure the filebase, load conference
/// `conference_number`, its titles, scan, sum, write both reports, close.
/// Stops at the first stage that fails. 0 once both reports are written,
/// 1 otherwise.
int run_stages(Run* run, const char* program_path, int16_t conference_number);

#endif  // FYLOX_APP_RUN_SEQUENCE_H_

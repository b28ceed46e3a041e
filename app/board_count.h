#ifndef FYLOX_APP_BOARD_COUNT_H_
#define FYLOX_APP_BOARD_COUNT_H_

#include "platform/file.h"
#include "report/report_files.h"

/// The board-wide run's closing count: what the listing found of every
/// listed conference's files, added up as it shows them. It lives with the
/// listing, the one layer that fills it (from the report stage's results
/// and the input failures that end a run) and reads it: the console below
/// is handed the words of its line (show_board_count), not this record.

/// A failure the closing count names: what was not written (a report, or
/// the input whose failure ended the run) and the words of its failure's
/// reason line.
struct CountedFailure {
  char name[kPathCapacity];
  char reason[kFailureReasonSize];
};

/// How many of the board's reports were written, and what was not.
struct BoardCount {
  int conferences;  // listed
  int reports;      // all the listed conferences' reports
  int not_written;  // of them
  // Whether files that held their content already were left alone, and
  // how many of those written were.
  bool keeping;
  int unchanged;
  // The conferences whose reports failed, each by its first that failed or
  // by its record that changed, and the first of them by name.
  int failures;
  CountedFailure named[3];
  // The input whose failure ended the run before every report was reached.
  bool ended;
  CountedFailure ended_by;
};

#endif  // FYLOX_APP_BOARD_COUNT_H_

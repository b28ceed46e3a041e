#ifndef FYLOX_REPORT_REPORT_FILES_H_
#define FYLOX_REPORT_REPORT_FILES_H_

#include <cstdint>

#include "platform/file.h"
#include "stats/area_table.h"

/// The two display files the board shows its callers for a conference n, in
/// the current directory: DIR<n>, a table drawn with code page 437 line
/// characters, and DIR<n>G, the same table coloured with ANSI escape
/// sequences. One row per titled area, numbered by its slot, then the
/// conference totals. Both are DOS text (CR LF line ends).

/// What the reports are written by: the separator of grouped numbers, and
/// the run's input files, which a report may never replace.
struct ReportRules {
  char separator;
  FileIdentity inputs[4];
  size_t input_count;
};

/// Writes DIR<n> and then DIR<n>G for `table` and its `totals`, each
/// replacing any earlier file of its name only once it is complete, and
/// reports each on the console. A file that may not be written or fails to
/// be written is reported, with the reason where one is known, and gives 1;
/// a DIR<n> already written then stays. 0 when both were written.
int write_reports(int16_t conference_number, const AreaTable& table,
                  const ConferenceTotals& totals, const ReportRules& rules);

/// Removes the temporary files that report replacements ended by force left
/// in the current directory more than a day ago (see
/// replacement_remove_stale).
void remove_stale_reports();

#endif  // FYLOX_REPORT_REPORT_FILES_H_

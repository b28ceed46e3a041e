#ifndef FYLOX_REPORT_CONFERENCE_TABLE_H_
#define FYLOX_REPORT_CONFERENCE_TABLE_H_

#include <cstddef>

#include "report/report_sink.h"
#include "report/table_pieces.h"
#include "stats/area_table.h"

/// A conference's table: a header, one row per titled area numbered by its
/// slot, then the conference totals, drawn with code page 437 line
/// characters, in the forms of report/table_pieces.h: DIR<n> (plain, with
/// one blank after the last line, as the board's display files always
/// have), DIR<n>G (ANSI) and DIR<n>.txt (UTF-8).

/// Writes the table of `table` and its `totals` in `form`, numbers grouped
/// by `separator`, into `sink` (not finished). In the UTF-8 form every
/// byte of a title or a number is its glyph, a control byte too, so that
/// only the table's own line ends end a line; a byte is one column, so the
/// columns line up as in the code page 437 table.
void render_conference_table(ReportSink* sink, TableForm form,
                             const AreaTable& table,
                             const ConferenceTotals& totals, char separator);

/// Room for a whole table in any form, the largest one can make.
constexpr size_t kTableBufferSize = 96 * 1024;

#endif  // FYLOX_REPORT_CONFERENCE_TABLE_H_

#ifndef FYLOX_REPORT_CONFERENCE_TABLE_H_
#define FYLOX_REPORT_CONFERENCE_TABLE_H_

#include <cstddef>

#include "report/report_sink.h"
#include "stats/area_table.h"

/// A conference's table: a header, one row per titled area numbered by its
/// slot, then the conference totals, drawn with code page 437 line
/// characters. One description of its lines gives every form, so that the
/// forms hold the same characters apart from what each form adds.
enum class TableForm {
  kPlain,  // DIR<n>: code page 437, CR LF, one blank after the last line
  kAnsi,   // DIR<n>G: the same coloured by ANSI escape sequences
  kUtf8,   // DIR<n>.txt: each byte as its glyph in UTF-8, LF
};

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

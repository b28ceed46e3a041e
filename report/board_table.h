#ifndef FYLOX_REPORT_BOARD_TABLE_H_
#define FYLOX_REPORT_BOARD_TABLE_H_

#include "report/report_writer.h"

/// The board on one page: DIRALL, a table of every listed conference with
/// its totals as its DIR<n> footer shows them, then the board's, and
/// DIRALLG, the same with DIR<n>G's colours. The table of DIR<n> with its
/// columns re-cut: the number column holds any conference number, and the
/// counts' columns are wider for a board's totals; 76 columns, so that an
/// 80-column screen shows it without wrapping. DOS text with no blank
/// after the last line. Streamed, a row at a time.
///
/// A name shows its first 24 bytes, each control byte (0x01 to 0x1F, 0x7F)
/// as "?": a caller's terminal would act on it and break the table or take
/// on its colour. DIR<n>'s titles stay as the sysop wrote them. DIRALL.txt
/// is the same table in UTF-8, each byte of a name its glyph instead.

void board_table_begin(ReportWriter* writer);
void board_table_row(ReportWriter* writer, const ConferenceView& view);
void board_table_end(ReportWriter* writer, const ConferenceTotals& totals,
                     int conferences);

#endif  // FYLOX_REPORT_BOARD_TABLE_H_

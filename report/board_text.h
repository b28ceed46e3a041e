#ifndef FYLOX_REPORT_BOARD_TEXT_H_
#define FYLOX_REPORT_BOARD_TEXT_H_

#include <cstdint>

#include "report/report_sink.h"
#include "stats/area_table.h"

/// DIRALL.txt: the board's table of conferences, each with its totals, then
/// the board's, for UTF-8 terminals. UTF-8, LF, the last line's LF ending
/// it. Every byte of a name or a grouped number is its glyph, a control
/// byte too, and a byte is one column, so the columns line up as in the
/// code page 437 table. Written in three steps, so that it streams: the
/// header, a row per conference as the board lists them, the footer.

void begin_board_text(ReportSink* sink);

/// A row: the number, the name cut to its first 24 bytes, the totals
/// grouped by `separator`.
void add_board_text_row(ReportSink* sink, int16_t number, const char* name,
                        const ConferenceTotals& totals, char separator);

void end_board_text(ReportSink* sink, const ConferenceTotals& board,
                    char separator);

#endif  // FYLOX_REPORT_BOARD_TEXT_H_

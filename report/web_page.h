#ifndef FYLOX_REPORT_WEB_PAGE_H_
#define FYLOX_REPORT_WEB_PAGE_H_

#include <cstddef>
#include <cstdint>

#include "input/record_layout.h"
#include "report/report_sink.h"
#include "stats/area_table.h"

/// The tables as web pages, for a board's web front end: DIR<n>.html, a
/// conference's areas, and DIRALL.html, the board's conferences. UTF-8, LF.
/// Every text from data (a name, a title, a grouped number) is its bytes'
/// glyphs with `&`, `<`, `>` and `"` written as references, so no byte of
/// data becomes markup or a control character; the cells keep their blanks.

/// DIR<n>.html of conference `number`, named `name`: one row per titled
/// area of `table`, numbered by its slot, then `totals`; numbers grouped by
/// `separator`. Written into `sink`, not finished.
void render_conference_page(ReportSink* sink, int16_t number, const char* name,
                            const AreaTable& table,
                            const ConferenceTotals& totals, char separator);

/// DIRALL.html in three steps, so that it streams: the head, a row per
/// conference as the board lists them, then the board's totals.
void begin_board_page(ReportSink* sink);
void add_board_page_row(ReportSink* sink, int16_t number, const char* name,
                        const ConferenceTotals& totals, char separator);
void end_board_page(ReportSink* sink, const ConferenceTotals& board,
                    char separator);

/// Room for the largest DIR<n>.html whole: every title and the name (twice,
/// in the title and the heading) of bytes that each take six.
constexpr size_t kPageBufferSize = 192 * 1024;

#endif  // FYLOX_REPORT_WEB_PAGE_H_

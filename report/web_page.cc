/*
 * Writes the tables as HTML pages, straight into a sink. A conference's page is drawn in one call,
 * while the board's is made by begin_board_page, one add_board_page_row per conference and
 * end_board_page, in that order, because the first leaves the table body open and the last closes
 * it. Both go through the same head, row and foot helpers, so their markup stays alike. Nothing
 * here finishes the sink: the caller must hand on what remains in the buffer.
 */
#include "report/web_page.h"

#include <cstdio>

#include "console/version.h"
#include "input/record_layout.h"
#include "report/grouped_number.h"
#include "report/report_sink.h"
#include "stats/area_table.h"

namespace {

// The largest page: each byte of a text takes at most six ("&quot;"), and
// so does each of a grouped number's six separators; a row is its markup,
// a title and three grouped numbers.
constexpr size_t kLongestName = kConferenceRecordSize - kConferenceNameOffset;
// The fixed markup of a row comes to 95 bytes, its three number cells included, and the row's
// number to at most 11. Markup added to put_row or put_number_cell must still fit in this.
constexpr size_t kMarkupPerRow = 128;
// The capacity less its NUL already counts one byte for each separator; one written as "&quot;"
// takes five more, 30 for all six.
constexpr size_t kLongestPageNumber = kGroupedCapacity - 1 + 5 * 6;
constexpr size_t kLongestPageRow =
    kMarkupPerRow + 6 * kAreaTitleLength + 3 * kLongestPageNumber;
constexpr size_t kHeadAndFoot = 1024;
// The name counts twice because put_head writes it in both the title and the heading, and the
// extra row stands for the totals in the foot.
static_assert(kHeadAndFoot + 2 * 6 * kLongestName +
                      (kMaxAreas + 1) * kLongestPageRow <=
                  kPageBufferSize,
              "a whole conference page fits the buffer");

// A text from data: its glyphs, with the characters markup gives a meaning
// written as references. Blanks stay as they are: the cells keep them.
void put_escaped(ReportSink* sink, const char* text) {
  for (; *text != '\0'; ++text) {
    switch (*text) {
      case '&':
        sink_put_text(sink, "&amp;");
        break;
      case '<':
        sink_put_text(sink, "&lt;");
        break;
      case '>':
        sink_put_text(sink, "&gt;");
        break;
      case '"':
        sink_put_text(sink, "&quot;");
        break;
      default:
        // A glyph takes at most three bytes, so the six allowed for a reference remain the most a
        // byte can need.
        sink_put_glyph(sink, static_cast<unsigned char>(*text));
        break;
    }
  }
}

void put_number_cell(ReportSink* sink, int64_t value, char separator) {
  char grouped[kGroupedCapacity];
  format_grouped(grouped, kGroupedCapacity, value, separator);
  sink_put_text(sink, "<td class=\"n\">");
  // The separator is whatever character the caller chose, so it may be one that needs a reference
  // or a glyph.
  put_escaped(sink, grouped);
  sink_put_text(sink, "</td>");
}

// The order of these cells must match the Files, Bytes and DLs columns that put_head writes.
void put_counts(ReportSink* sink, const ConferenceTotals& totals,
                char separator) {
  put_number_cell(sink, totals.files, separator);
  put_number_cell(sink, totals.bytes, separator);
  put_number_cell(sink, totals.downloads, separator);
}

// The page up to its table's body. The heading is the page's title too; a
// conference's names it, whose name is data.
void put_head(ReportSink* sink, int16_t number, const char* name,
              const char* column) {
  // Holds only the fixed part, at most "Conference -32768 - " with 20 characters. The name is
  // written apart from it, so it is escaped and its length is not bound by this array.
  char heading[32] = "All conferences";
  // A null name stands for the board's page, where the number is not used.
  if (name != nullptr) {
    std::snprintf(heading, sizeof heading, "Conference %d - ", number);
  }
  sink_put_text(sink,
                "<!DOCTYPE html>\n"
                "<html lang=\"en\">\n"
                "<head>\n"
                "<meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, "
                "initial-scale=1\">\n"
                "<title>");
  sink_put_text(sink, heading);
  if (name != nullptr) put_escaped(sink, name);
  sink_put_text(sink,
                "</title>\n"
                "<style>\n"
                "table.fylox { border-collapse: collapse; font-family: "
                "monospace; }\n"
                "table.fylox th, table.fylox td { padding: 0 0.5em; "
                "white-space: pre; }\n"
                "table.fylox .n { text-align: right; }\n"
                "</style>\n"
                "</head>\n"
                "<body>\n"
                "<h1>");
  sink_put_text(sink, heading);
  if (name != nullptr) put_escaped(sink, name);
  sink_put_text(sink,
                "</h1>\n"
                "<table class=\"fylox\">\n"
                "<thead>\n"
                "<tr><th class=\"n\">#</th><th>");
  // Written without escaping, so it must be plain text of the program's own, never data.
  sink_put_text(sink, column);
  sink_put_text(sink,
                "</th><th class=\"n\">Files</th><th class=\"n\">Bytes</th>"
                "<th class=\"n\">DLs</th></tr>\n"
                "</thead>\n"
                "<tbody>\n");
}

void put_row(ReportSink* sink, int number, const char* text,
             const ConferenceTotals& counts, char separator) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  sink_put_text(sink, "<tr><td class=\"n\">");
  sink_put_text(sink, digits);
  sink_put_text(sink, "</td><td>");
  put_escaped(sink, text);
  sink_put_text(sink, "</td>");
  put_counts(sink, counts, separator);
  sink_put_text(sink, "</tr>\n");
}

void put_foot(ReportSink* sink, const ConferenceTotals& totals,
              char separator) {
  // The label spans the number and text columns, so the totals land under their own.
  sink_put_text(sink,
                "</tbody>\n"
                "<tfoot>\n"
                "<tr><td colspan=\"2\">");
  sink_put_text(sink, kProgramVersion);
  sink_put_text(sink, " - Quillworks</td>");
  put_counts(sink, totals, separator);
  sink_put_text(sink,
                "</tr>\n"
                "</tfoot>\n"
                "</table>\n"
                "</body>\n"
                "</html>\n");
}

}  // namespace

// The totals are shown as given, not summed from the rows, so the caller must supply ones that
// agree with the table.
void render_conference_page(ReportSink* sink, int16_t number, const char* name,
                            const AreaTable& table,
                            const ConferenceTotals& totals, char separator) {
  put_head(sink, number, name, "Title");
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    // An untitled area gets no row but keeps its place in the count: with only entries 0 and 2
    // titled, the rows are numbered 1 and 3.
    if (!area_is_titled(entry)) continue;
    put_row(sink, static_cast<int>(i + 1), entry.title,
            ConferenceTotals{entry.bytes, entry.files, entry.downloads},
            separator);
  }
  put_foot(sink, totals, separator);
}

void begin_board_page(ReportSink* sink) {
  put_head(sink, 0, nullptr, "Conference");
}

void add_board_page_row(ReportSink* sink, int16_t number, const char* name,
                        const ConferenceTotals& totals, char separator) {
  put_row(sink, number, name, totals, separator);
}

void end_board_page(ReportSink* sink, const ConferenceTotals& board,
                    char separator) {
  put_foot(sink, board, separator);
}

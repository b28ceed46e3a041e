#include "report/board_text.h"

#include <cstdio>
#include <cstring>

#include "console/version.h"
#include "report/grouped_number.h"
#include "report/report_sink.h"
#include "stats/area_table.h"

namespace {

constexpr int kRuleLength = 76;
constexpr size_t kNameColumns = 24;

// The footer's label is as wide as the rows up to their second column line.
constexpr int kFooterLabelWidth = 33;

// The code page 437 text of the table's own lines, written as glyphs.
void put_own(ReportSink* sink, const char* text) {
  for (; *text != '\0'; ++text) {
    sink_put_glyph(sink, static_cast<unsigned char>(*text));
  }
}

void put_blanks(ReportSink* sink, int count) {
  for (int i = 0; i < count; ++i) sink_put(sink, ' ');
}

// `length` bytes of data as glyphs, in `width` columns: right-aligned, or
// left when negative; a wider text is not cut.
void put_aligned(ReportSink* sink, const char* text, size_t length, int width) {
  const int padding = (width < 0 ? -width : width) - static_cast<int>(length);
  if (width > 0) put_blanks(sink, padding);
  for (size_t i = 0; i < length; ++i) {
    sink_put_glyph(sink, static_cast<unsigned char>(text[i]));
  }
  if (width < 0) put_blanks(sink, padding);
}

void put_number(ReportSink* sink, int64_t value, char separator, int width) {
  char grouped[kGroupedCapacity];
  format_grouped(grouped, kGroupedCapacity, value, separator);
  put_aligned(sink, grouped, std::strlen(grouped), width);
}

// The three numbers of a row or the footer, each after a column line.
void put_counts(ReportSink* sink, const ConferenceTotals& totals,
                char separator, const char* line) {
  put_own(sink, line);
  put_number(sink, totals.files, separator, 10);
  sink_put(sink, ' ');
  put_own(sink, line);
  put_number(sink, totals.bytes, separator, 17);
  sink_put(sink, ' ');
  put_own(sink, line);
  put_number(sink, totals.downloads, separator, 11);
}

void put_rule(ReportSink* sink) {
  for (int i = 0; i < kRuleLength; ++i) put_own(sink, "\xC4");  // ─
  sink_put(sink, '\n');
}

}  // namespace

void begin_board_text(ReportSink* sink) {
  put_own(sink,
          "    # \xBA        Conference        \xBA     Files \xBA"
          "            Bytes \xBA        DLs");
  sink_put(sink, '\n');
  put_rule(sink);
}

void add_board_text_row(ReportSink* sink, int16_t number, const char* name,
                        const ConferenceTotals& totals, char separator) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  put_aligned(sink, digits, std::strlen(digits), 5);
  put_own(sink, " \xB3 ");
  size_t shown = 0;
  while (shown < kNameColumns && name[shown] != '\0') ++shown;
  put_aligned(sink, name, shown, -static_cast<int>(kNameColumns));
  sink_put(sink, ' ');
  put_counts(sink, totals, separator, "\xB3");  // │
  sink_put(sink, '\n');
}

void end_board_text(ReportSink* sink, const ConferenceTotals& board,
                    char separator) {
  put_rule(sink);
  char label[kFooterLabelWidth + 1];
  std::snprintf(label, sizeof label, "%s - Quillworks", kProgramVersion);
  put_aligned(sink, label, std::strlen(label), -kFooterLabelWidth);
  put_counts(sink, board, separator, "\xBA");  // ║
  sink_put(sink, '\n');
}

/*
 * Draws table lines from arrays of pieces. values_of first turns a line's numbers into grouped
 * text; draw_pieces then writes each piece's colour, field and fixed text in that order. Fixed
 * text goes through put_own and field values through put_data, which differ only in what UTF-8
 * makes of a LF.
 */
#include "report/table_pieces.h"

#include <cstdio>
#include <cstring>

#include "report/grouped_number.h"
#include "report/report_sink.h"

LineValues values_of(int index, const char* title, int64_t files, int64_t bytes,
                     int64_t downloads, char separator) {
  // Only the pointer to the title is kept, so the title must stay valid until the line is drawn.
  LineValues values{index, title, {}, {}, {}};
  format_grouped(values.files, kGroupedCapacity, files, separator);
  format_grouped(values.bytes, kGroupedCapacity, bytes, separator);
  format_grouped(values.downloads, kGroupedCapacity, downloads, separator);
  return values;
}

namespace {

struct Drawing {
  ReportSink* sink;
  TableForm form;
};

// The table's own text. The code page 437 forms are DOS text, each LF
// written as CR LF; the UTF-8 form keeps LF and shows every other byte as
// its glyph.
void put_own(const Drawing& drawing, const char* text) {
  for (; *text != '\0'; ++text) {
    if (drawing.form != TableForm::kUtf8) {
      if (*text == '\n') sink_put(drawing.sink, '\r');
      sink_put(drawing.sink, *text);
    } else if (*text == '\n') {
      sink_put(drawing.sink, '\n');
    } else {
      sink_put_glyph(drawing.sink, static_cast<unsigned char>(*text));
    }
  }
}

// A text from data (see draw_pieces).
void put_data(const Drawing& drawing, const char* text) {
  if (drawing.form != TableForm::kUtf8) {
    put_own(drawing, text);
    return;
  }
  for (; *text != '\0'; ++text) {
    sink_put_glyph(drawing.sink, static_cast<unsigned char>(*text));
  }
}

// `text` in `width` columns (see Piece::width), a byte to a column.
void put_aligned(const Drawing& drawing, const char* text, int width) {
  // Counted in bytes of the source text, before any becomes a longer UTF-8 glyph, so the padding
  // is the same in every form.
  const int length = static_cast<int>(std::strlen(text));
  // Width -5 with "abc" leaves 2 blanks after the text; width 2 gives -1, so neither loop runs and
  // the text stays whole.
  const int padding = (width < 0 ? -width : width) - length;
  if (width > 0) {
    for (int i = 0; i < padding; ++i) sink_put(drawing.sink, ' ');
  }
  put_data(drawing, text);
  if (width < 0) {
    for (int i = 0; i < padding; ++i) sink_put(drawing.sink, ' ');
  }
}

}  // namespace

void draw_pieces(ReportSink* sink, TableForm form, const Piece* pieces,
                 size_t count, const LineValues& values) {
  const Drawing drawing{sink, form};
  for (size_t at = 0; at < count; ++at) {
    const Piece& piece = pieces[at];
    // No reset follows the piece, so one without a colour shows in the colour set before it.
    if (form == TableForm::kAnsi && piece.colour != nullptr) {
      put_own(drawing, "\x1b[");
      put_own(drawing, piece.colour);
      put_own(drawing, "m");
    }
    switch (piece.field) {
      case Field::kNone:
        break;
      case Field::kRule:
        for (int i = 0; i < piece.width; ++i) put_own(drawing, "\xC4");  // ─
        break;
      case Field::kIndex: {
        char number[16];
        std::snprintf(number, sizeof number, "%d", values.index);
        put_aligned(drawing, number, piece.width);
        break;
      }
      // The footer's label travels in `title` too.
      case Field::kTitle:
      case Field::kLabel:
        put_aligned(drawing, values.title, piece.width);
        break;
      case Field::kFiles:
        put_aligned(drawing, values.files, piece.width);
        break;
      case Field::kBytes:
        put_aligned(drawing, values.bytes, piece.width);
        break;
      case Field::kDownloads:
        put_aligned(drawing, values.downloads, piece.width);
        break;
    }
    // Written for every kind of field, so a piece with nothing to add needs an empty string, not
    // null.
    put_own(drawing, piece.text);
  }
}

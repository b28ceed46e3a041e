#include "report/conference_table.h"

#include <cstdio>
#include <cstring>

#include "console/version.h"
#include "report/grouped_number.h"
#include "report/report_sink.h"
#include "stats/area_table.h"

namespace {

constexpr int kRuleLength = 74;

// The footer's label is as wide as the rows up to their second column line.
constexpr int kFooterLabelWidth = 42;
constexpr char kMaker[] = " - Quillworks";
static_assert(kProgramVersionLength + sizeof kMaker - 1 <= kFooterLabelWidth,
              "the label fits its columns");

// The largest table: a row of the one with colour is its nine colour
// sequences (7 bytes at most) and its text, whose widest fields are three
// grouped 64-bit numbers; header, rules and footer take two rows' room. In
// UTF-8 a row has no colour, but its four lines, its title and the
// separators of its numbers take up to three bytes a character.
constexpr size_t kLongestRow =
    9 * 7 + 3 + 3 + kAreaTitleLength + 3 * (kGroupedCapacity + 2) + 2;
constexpr size_t kLongestUtf8Number = kGroupedCapacity + 2 * 6;
constexpr size_t kLongestUtf8Row =
    4 + 4 * 3 + 3 * kAreaTitleLength + 3 * (kLongestUtf8Number + 1) + 2;
static_assert((kMaxAreas + 8) * kLongestRow <= kTableBufferSize &&
                  (kMaxAreas + 8) * kLongestUtf8Row <= kTableBufferSize,
              "a whole table fits the buffer");

// What a piece shows before its fixed text.
enum class Field {
  kNone,
  kRule,   // the line under the header and above the footer
  kIndex,  // the row's number: the entry's index plus 1
  kTitle,
  kFiles,
  kBytes,
  kDownloads,
  kLabel,  // the footer's
};

// The lines are pieces of text, each with the colour the ANSI form gives
// it. The plain form is the pieces alone, the ANSI form each piece after
// its colour's escape sequence, the UTF-8 form the pieces' glyphs.
struct Piece {
  const char* colour;  // SGR parameters ("1;30"), or null for none
  Field field;
  int width;         // of the field: right-aligned, or left when negative;
                     // a wider value is not cut
  const char* text;  // after the field
};

// Box-drawing characters of code page 437.
#define VBAR "\xB3"   // │
#define DVBAR "\xBA"  // ║

constexpr Piece kHeader[] = {
    {nullptr, Field::kNone, 0, "  "},
    {"0;32", Field::kNone, 0, "# "},
    {"1;30", Field::kNone, 0, DVBAR "                "},
    {"0;36", Field::kNone, 0, "Title                "},
    {"1;30", Field::kNone, 0, DVBAR "  "},
    {"0;31", Field::kNone, 0, "Files "},
    {"1;30", Field::kNone, 0, DVBAR "        "},
    {"0;35", Field::kNone, 0, "Bytes "},
    {"1;30", Field::kNone, 0, DVBAR "    "},
    {"1;34", Field::kNone, 0, "DLs\n"},
};

constexpr Piece kRule[] = {{"1;30", Field::kRule, 0, "\n"}};

constexpr Piece kRow[] = {
    {"1;32", Field::kIndex, 3, " "},
    {"0", Field::kNone, 0, VBAR " "},
    {"1;36", Field::kTitle, -static_cast<int>(kAreaTitleLength), " "},
    {"0", Field::kNone, 0, VBAR},
    {"1;31", Field::kFiles, 7, " "},
    {"0", Field::kNone, 0, VBAR},
    {"1;35", Field::kBytes, 13, " "},
    {"0", Field::kNone, 0, VBAR},
    {"1;34", Field::kDownloads, 7, "\n"},
};

constexpr Piece kFooter[] = {
    {"1;31", Field::kLabel, -kFooterLabelWidth, ""},
    {"1;30", Field::kNone, 0, DVBAR},
    {"0;31", Field::kFiles, 7, " "},
    {"1;30", Field::kNone, 0, DVBAR},
    {"0;35", Field::kBytes, 13, " "},
    {"1;30", Field::kNone, 0, DVBAR},
    {"0;34", Field::kDownloads, 7, ""},
    {"0", Field::kNone, 0, "\n"},
};

// What the fields of one line show.
struct LineValues {
  int index;
  const char* title;
  char files[kGroupedCapacity];
  char bytes[kGroupedCapacity];
  char downloads[kGroupedCapacity];
};

LineValues values_of(int index, const char* title, int64_t files, int64_t bytes,
                     int64_t downloads, char separator) {
  LineValues values{index, title, {}, {}, {}};
  format_grouped(values.files, kGroupedCapacity, files, separator);
  format_grouped(values.bytes, kGroupedCapacity, bytes, separator);
  format_grouped(values.downloads, kGroupedCapacity, downloads, separator);
  return values;
}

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

// A text from data: in the code page 437 forms as the board's own reports
// always wrote it (a LF in it too as CR LF), in UTF-8 every byte its glyph.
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
  const int length = static_cast<int>(std::strlen(text));
  const int padding = (width < 0 ? -width : width) - length;
  if (width > 0) {
    for (int i = 0; i < padding; ++i) sink_put(drawing.sink, ' ');
  }
  put_data(drawing, text);
  if (width < 0) {
    for (int i = 0; i < padding; ++i) sink_put(drawing.sink, ' ');
  }
}

template <size_t kCount>
void put_line(const Drawing& drawing, const Piece (&pieces)[kCount],
              const LineValues& values) {
  for (const Piece& piece : pieces) {
    if (drawing.form == TableForm::kAnsi && piece.colour != nullptr) {
      put_own(drawing, "\x1b[");
      put_own(drawing, piece.colour);
      put_own(drawing, "m");
    }
    switch (piece.field) {
      case Field::kNone:
        break;
      case Field::kRule:
        for (int i = 0; i < kRuleLength; ++i) put_own(drawing, "\xC4");  // ─
        break;
      case Field::kIndex: {
        char number[16];
        std::snprintf(number, sizeof number, "%d", values.index);
        put_aligned(drawing, number, piece.width);
        break;
      }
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
    put_own(drawing, piece.text);
  }
}

}  // namespace

void render_conference_table(ReportSink* sink, TableForm form,
                             const AreaTable& table,
                             const ConferenceTotals& totals, char separator) {
  const Drawing drawing{sink, form};
  const LineValues none{};
  put_line(drawing, kHeader, none);
  put_line(drawing, kRule, none);
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry)) continue;
    put_line(drawing, kRow,
             values_of(static_cast<int>(i + 1), entry.title, entry.files,
                       entry.bytes, entry.downloads, separator));
  }
  put_line(drawing, kRule, none);
  char label[kFooterLabelWidth + 1];
  std::snprintf(label, sizeof label, "%s%s", kProgramVersion, kMaker);
  put_line(drawing, kFooter,
           values_of(0, label, totals.files, totals.bytes, totals.downloads,
                     separator));
  // The plain table ends with one blank after its last line, as the
  // board's display files always have; the ANSI one ends with its reset,
  // and the UTF-8 one, read by tools of today, with its last line.
  if (form == TableForm::kPlain) sink_put(sink, ' ');
}

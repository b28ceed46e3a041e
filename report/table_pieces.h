#ifndef FYLOX_REPORT_TABLE_PIECES_H_
#define FYLOX_REPORT_TABLE_PIECES_H_

#include <cstddef>
#include <cstdint>

#include "report/grouped_number.h"
#include "report/report_sink.h"

/// The lines of the tables, a conference's and the board's, written from
/// one description of them: pieces of text, each with the colour the ANSI
/// form gives it. The plain form is the pieces alone, the ANSI form each
/// piece after its colour's escape sequence, the UTF-8 form the pieces'
/// glyphs; so the forms hold the same characters apart from what each adds,
/// by construction.

enum class TableForm {
  kPlain,  // code page 437, DOS text (CR LF)
  kAnsi,   // the same coloured by ANSI escape sequences
  kUtf8,   // each byte as its glyph in UTF-8, LF
};

/// What a piece shows before its fixed text.
enum class Field {
  kNone,
  kRule,   // the line under the header and above the footer, `width` long
  kIndex,  // the row's number
  kTitle,  // the row's text: a title, a conference's name
  kFiles,
  kBytes,
  kDownloads,
  kLabel,  // the footer's
};

struct Piece {
  const char* colour;  // SGR parameters ("1;30"), or null for none
  Field field;
  int width;         // of the field: right-aligned, or left when negative;
                     // a wider value is not cut
  const char* text;  // after the field
};

/// Who made the program, after its version in every table's footer.
constexpr char kFooterMaker[] = " - Quillworks";

/// Box-drawing characters of code page 437.
#define FYLOX_VBAR "\xB3"   // │
#define FYLOX_DVBAR "\xBA"  // ║

/// What the fields of one line show.
struct LineValues {
  int index;
  const char* title;
  char files[kGroupedCapacity];
  char bytes[kGroupedCapacity];
  char downloads[kGroupedCapacity];
};

/// The values of a line, the numbers grouped with `separator`.
LineValues values_of(int index, const char* title, int64_t files, int64_t bytes,
                     int64_t downloads, char separator);

/// Writes a line of `count` pieces in `form` into `sink`. A field's text
/// is data (a title, a name, a grouped number): in the code page 437 forms
/// it is written as it is, a LF in it as CR LF like every other; in UTF-8
/// every byte of it is its glyph, a control byte too, so that only the
/// table's own line ends end a line. A byte is one column in every form,
/// so the columns line up alike.
void draw_pieces(ReportSink* sink, TableForm form, const Piece* pieces,
                 size_t count, const LineValues& values);

template <size_t kCount>
void draw_line(ReportSink* sink, TableForm form, const Piece (&pieces)[kCount],
               const LineValues& values) {
  draw_pieces(sink, form, pieces, kCount, values);
}

#endif  // FYLOX_REPORT_TABLE_PIECES_H_

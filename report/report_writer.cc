#include "report/report_writer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "report/grouped_number.h"

static_assert(sizeof(LineValues::files) == kGroupedCapacity,
              "a line holds any grouped number");

namespace {

// A file that is not streamed is handed to its file whole, once: its buffer
// holds the largest table. Only when one could outgrow it after all, which
// the tables' sizes rule out, would a second piece be handed over, which
// the file refuses: it then fails rather than being written cut short.
void hand_over_whole(ReportSink* sink) {
  auto* writer = static_cast<ReportWriter*>(sink->target);
  replacement_write(&writer->file, sink->data, sink->used);
  sink->used = 0;
}

void hand_over_part(ReportSink* sink) {
  auto* writer = static_cast<ReportWriter*>(sink->target);
  replacement_write_part(&writer->file, sink->data, sink->used);
  sink->used = 0;
}

}  // namespace

void writer_start(ReportWriter* writer, FileKind kind, char separator,
                  bool streamed) {
  writer->kind = kind;
  writer->ansi = kind == FileKind::kAnsi;
  writer->dos_text = kind == FileKind::kPlain || kind == FileKind::kAnsi;
  writer->streamed = streamed;
  writer->separator = separator;
  writer->items = 0;
  writer->sink =
      ReportSink{writer->buffer.data(),
                 streamed ? kStreamedPartSize : writer->buffer.size(), 0,
                 streamed ? hand_over_part : hand_over_whole, writer};
}

void writer_flush(ReportWriter* writer) { sink_finish(&writer->sink); }

void put_byte(ReportWriter* writer, char c) { sink_put(&writer->sink, c); }

void put_text(ReportWriter* writer, const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '\n' && writer->dos_text) put_byte(writer, '\r');
    put_byte(writer, *text);
  }
}

void put_integer(ReportWriter* writer, int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  put_text(writer, text);
}

LineValues values_of(int index, const char* title, int64_t files, int64_t bytes,
                     int64_t downloads, char separator) {
  LineValues values{index, title, {}, {}, {}};
  format_grouped(values.files, kGroupedCapacity, files, separator);
  format_grouped(values.bytes, kGroupedCapacity, bytes, separator);
  format_grouped(values.downloads, kGroupedCapacity, downloads, separator);
  return values;
}

namespace {

// `text` in `width` columns (see Piece::width).
void put_aligned(ReportWriter* writer, const char* text, int width) {
  const int length = static_cast<int>(std::strlen(text));
  const int padding = (width < 0 ? -width : width) - length;
  if (width > 0) {
    for (int i = 0; i < padding; ++i) put_byte(writer, ' ');
  }
  put_text(writer, text);
  if (width < 0) {
    for (int i = 0; i < padding; ++i) put_byte(writer, ' ');
  }
}

}  // namespace

void put_pieces(ReportWriter* writer, const Piece* pieces, size_t count,
                const LineValues& values) {
  for (size_t at = 0; at < count; ++at) {
    const Piece& piece = pieces[at];
    if (writer->ansi && piece.colour != nullptr) {
      put_text(writer, "\x1b[");
      put_text(writer, piece.colour);
      put_byte(writer, 'm');
    }
    switch (piece.field) {
      case Field::kNone:
        break;
      case Field::kRule:
        for (int i = 0; i < piece.width; ++i) put_byte(writer, '\xC4');  // ─
        break;
      case Field::kIndex: {
        char number[16];
        std::snprintf(number, sizeof number, "%d", values.index);
        put_aligned(writer, number, piece.width);
        break;
      }
      case Field::kTitle:
      case Field::kLabel:
        put_aligned(writer, values.title, piece.width);
        break;
      case Field::kFiles:
        put_aligned(writer, values.files, piece.width);
        break;
      case Field::kBytes:
        put_aligned(writer, values.bytes, piece.width);
        break;
      case Field::kDownloads:
        put_aligned(writer, values.downloads, piece.width);
        break;
    }
    put_text(writer, piece.text);
  }
}

#include "report/report_writer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "report/grouped_number.h"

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

void writer_stream_through(ReportWriter* writer, char* buffer, size_t size) {
  writer->streamed = true;
  writer->sink = ReportSink{buffer, size, 0, hand_over_part, writer};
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

TableForm table_form(const ReportWriter& writer) {
  switch (writer.kind) {
    case FileKind::kAnsi:
      return TableForm::kAnsi;
    case FileKind::kText:
      return TableForm::kUtf8;
    default:
      return TableForm::kPlain;
  }
}

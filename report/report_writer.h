#ifndef FYLOX_REPORT_REPORT_WRITER_H_
#define FYLOX_REPORT_REPORT_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_replacement.h"
#include "report/conference_table.h"
#include "report/report_sink.h"
#include "report/table_pieces.h"
#include "report/web_page.h"
#include "stats/area_table.h"

/// A file the report layer writes, and the lines its tables are made of.
/// A conference's files are built whole in the writer's buffer and handed
/// to the file in one write; the board's, which grow with the board, are
/// handed over in parts as the buffer fills (`streamed`), so that their
/// memory stays that of one part.

/// The kinds of file a run writes, in the order a set writes them.
enum class FileKind : uint8_t {
  kPlain,  // DIR<n>, DIRALL: code page 437, DOS text
  kAnsi,   // DIR<n>G, DIRALLG: the same coloured with ANSI sequences
  kText,   // DIR<n>.txt, DIRALL.txt: the table in UTF-8
  kHtml,   // DIR<n>.html, DIRALL.html
  kJson,   // DIR<n>.json, DIRALL.json
};

/// Room for a whole conference's file, the largest a table or page can
/// make. Each is touched only as far as its file is long.
constexpr size_t kReportBufferSize =
    kPageBufferSize > kTableBufferSize ? kPageBufferSize : kTableBufferSize;
/// Room for any file's name: DIR32767.html is the longest.
constexpr size_t kReportNameSize = 16;
/// How much of a streamed writer's buffer fills before it is handed over.
constexpr size_t kStreamedPartSize = 32 * 1024;

/// A file's writer: its replacement, and the sink its renderer writes
/// into, over the writer's buffer, handing it to the file. It stays where
/// it was started: the sink points to it.
struct ReportWriter {
  FileReplacement file;
  FileKind kind;
  bool ansi;      // colour escape sequences
  bool dos_text;  // each LF written as CR LF
  bool streamed;  // in parts as the buffer fills; otherwise whole, once
  char separator;
  int64_t items;  // rows or objects written so far, for joining them
  ReportSink sink;
  std::array<char, kReportBufferSize> buffer;
};

/// What a conference's files show of it: its number, its name (up to its
/// NUL, whole), its area table, titled and counted, and its totals.
struct ConferenceView {
  int16_t number;
  const char* name;
  const AreaTable* areas;
  ConferenceTotals totals;
};

/// Makes `writer` ready for a new file of `kind`, before it is opened.
void writer_start(ReportWriter* writer, FileKind kind, char separator,
                  bool streamed);

/// Makes `writer`, opened and not yet written, hand its file its content in
/// parts through `buffer` (`size` bytes, the caller's) instead of its own:
/// a file whose content need not wait for its commit (not rewritten in
/// place) is then written as it is drawn, and the writer's own buffer is
/// never touched.
void writer_stream_through(ReportWriter* writer, char* buffer, size_t size);

/// Hands what the buffer holds to the file: the whole content of a file
/// that is not streamed, or its next part.
void writer_flush(ReportWriter* writer);

void put_byte(ReportWriter* writer, char c);
/// `text` up to its NUL, each LF as CR LF in DOS text.
void put_text(ReportWriter* writer, const char* text);
/// `value` in plain decimal.
void put_integer(ReportWriter* writer, int64_t value);

/// The form of the tables a writer of its kind draws.
TableForm table_form(const ReportWriter& writer);

/// A line of a table (report/table_pieces.h) in the writer's form.
template <size_t kCount>
void put_line(ReportWriter* writer, const Piece (&pieces)[kCount],
              const LineValues& values) {
  draw_pieces(&writer->sink, table_form(*writer), pieces, kCount, values);
}

#endif  // FYLOX_REPORT_REPORT_WRITER_H_

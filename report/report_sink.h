#ifndef FYLOX_REPORT_REPORT_SINK_H_
#define FYLOX_REPORT_REPORT_SINK_H_

#include <cstddef>

/// Where a display file's bytes go on their way to the file: a buffer the
/// caller owns, handed on whenever it fills and once more at the end. A
/// conference's files are given a buffer that holds the largest table
/// whole, so it is handed on once; the board's files, one row per
/// conference, stream through theirs.
struct ReportSink {
  char* data;
  size_t capacity;
  size_t used;
  // Takes data[0, used) and sets `used` to 0.
  void (*hand_over)(ReportSink* sink);
  void* target;  // what hand_over writes to
};

void sink_put(ReportSink* sink, char c);
void sink_put_bytes(ReportSink* sink, const char* bytes, size_t size);
void sink_put_text(ReportSink* sink, const char* text);

/// Hands on what the buffer still holds, if anything.
void sink_finish(ReportSink* sink);

/// `byte` as the glyph the PC screen shows for it, in UTF-8: a text from
/// data shown this way never holds a control character.
void sink_put_glyph(ReportSink* sink, unsigned char byte);

#endif  // FYLOX_REPORT_REPORT_SINK_H_

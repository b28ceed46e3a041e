/*
 * Gathers output bytes in the caller's buffer: texts, byte runs and glyphs all pass through
 * sink_put, which hands a full buffer over.
 */
#include "report/report_sink.h"

#include "platform/text/cp437.h"

void sink_put(ReportSink* sink, char c) {
  // Checked before the store, so content of exactly `capacity` bytes is handed over once, by
  // sink_finish.
  if (sink->used == sink->capacity) sink->hand_over(sink);
  sink->data[sink->used++] = c;
}

void sink_put_bytes(ReportSink* sink, const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) sink_put(sink, bytes[i]);
}

void sink_put_text(ReportSink* sink, const char* text) {
  for (; *text != '\0'; ++text) sink_put(sink, *text);
}

void sink_finish(ReportSink* sink) {
  if (sink->used > 0) sink->hand_over(sink);
}

void sink_put_glyph(ReportSink* sink, unsigned char byte) {
  // No code page 437 glyph needs more than three bytes in UTF-8.
  char glyph[3];
  sink_put_bytes(sink, glyph, cp437_to_utf8(byte, glyph));
}

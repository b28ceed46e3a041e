/*
 * Turns console bytes into UTF-8 log lines in one pass, carrying the last LF over between calls so
 * that a split "\n\r" still ends one line.
 */
#include "platform/text/log_text.h"

#include "platform/text/cp437.h"

size_t log_text_convert(LogText* log, const char* text, size_t length,
                        char* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (log->data) {
      // An LF byte in data is a glyph, so a CR after it ends a line.
      log->after_line_feed = false;
      used += cp437_to_utf8(byte, out + used);
      continue;
    }
    const bool after_line_feed = log->after_line_feed;
    log->after_line_feed = byte == '\n';
    switch (byte) {
      case '\n':
        out[used++] = '\n';
        break;
      case '\r':
        if (!after_line_feed) out[used++] = '\n';
        break;
      case '\a':
      case '\b':
        break;
      default:
        used += cp437_to_utf8(byte, out + used);
    }
  }
  return used;
}

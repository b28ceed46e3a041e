#ifndef FYLOX_PLATFORM_TEXT_LOG_TEXT_H_
#define FYLOX_PLATFORM_TEXT_LOG_TEXT_H_

#include <cstddef>

/// The console written as a log: to a file, a pipe, a scheduler's capture,
/// anything that is not a screen. A log keeps lines, not a cursor, so the
/// console's text is turned into plain UTF-8 lines that read well in a file
/// and in `grep`: each glyph as UTF-8, no escape sequence, BEL and BS left
/// out, and every message one line ending in LF. The console ends its lines
/// with "\n\r" and a counter with "\r" alone, so a CR directly after an LF is
/// dropped and every other CR becomes an LF. The same on every system.

/// What the conversion must know of the text before: whether it ended with
/// an LF. Zero-filled is the start of a log.
struct LogText {
  bool after_line_feed;
  bool data;  // the text comes from the board's files or the command line
              // (a name, a path): every byte of it, control bytes too, is
              // its glyph, so that only the program's own line ends end a
              // line and no data can forge one
};

/// The most bytes one byte of console text becomes.
constexpr size_t kLogBytesPerByte = 3;

/// Converts `length` bytes of code page 437 console text into `out` (room
/// for kLogBytesPerByte bytes each) and returns how many bytes it wrote.
size_t log_text_convert(LogText* log, const char* text, size_t length,
                        char* out);

#endif  // FYLOX_PLATFORM_TEXT_LOG_TEXT_H_

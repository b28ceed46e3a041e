#ifndef FYLOX_INPUT_DOS_TEXT_H_
#define FYLOX_INPUT_DOS_TEXT_H_

#include <array>
#include <cstddef>

#include "platform/file.h"

/// Text files as DOS writes them, read the same way on every system: each CR
/// byte is dropped and a Ctrl-Z byte ends the file, so a file saved with
/// CR LF line ends and an end-of-file mark reads exactly like one with LF
/// alone.

struct DosText {
  File file;
  bool ended;  // a Ctrl-Z was read
  size_t start;
  size_t end;
  std::array<char, 4096> buffer;
};

bool dos_text_open(DosText* text, const char* path);

/// Back to the first byte, as if just opened.
void dos_text_rewind(DosText* text);

/// Reads one line into `line` (`size` bytes) the way C's fgets does: up to
/// and including its LF, but at most `size` - 1 bytes, the rest of a longer
/// line being left for the next call; then a NUL. Bytes are stored as read,
/// NUL bytes included. Returns how many bytes were stored, which tells a
/// line cut by its buffer from one with a NUL in it; 0, leaving `line`
/// alone, when no byte was left to read.
size_t dos_text_read_line(DosText* text, char* line, size_t size);

/// Closes the file; false when the system reports a failure.
bool dos_text_close(DosText* text);

#endif  // FYLOX_INPUT_DOS_TEXT_H_

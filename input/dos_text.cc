#include "input/dos_text.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z

// The next byte of the text, CRs skipped; false at the end.
bool next_byte(DosText* text, char* byte) {
  for (;;) {
    if (text->ended) return false;
    if (text->start == text->end) {
      text->start = 0;
      text->end =
          file_read(&text->file, text->buffer.data(), text->buffer.size());
      if (text->end == 0) return false;
    }
    const char c = text->buffer[text->start++];
    if (c == kCarriageReturn) continue;
    if (c == kEndOfFile) {
      text->ended = true;
      return false;
    }
    *byte = c;
    return true;
  }
}

}  // namespace

bool dos_text_open(DosText* text, const char* path) {
  text->ended = false;
  text->start = text->end = 0;
  return file_open_read(&text->file, path);
}

void dos_text_rewind(DosText* text) {
  file_seek(&text->file, 0);
  text->file.error = 0;
  text->ended = false;
  text->start = text->end = 0;
}

bool dos_text_read_line(DosText* text, char* line, size_t size) {
  if (size == 0) return false;
  size_t length = 0;
  char c;
  while (length + 1 < size && next_byte(text, &c)) {
    line[length++] = c;
    if (c == '\n') break;
  }
  if (length == 0) return false;
  line[length] = '\0';
  return true;
}

bool dos_text_close(DosText* text) { return file_close(&text->file); }

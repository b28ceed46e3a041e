/*
 * Reads DOS text line by line through a buffer kept in DosText, where `start` and `end` bound the
 * bytes not yet used. It refills only when they meet, so a line may span several file reads.
 * `ended` holds across calls until a rewind or open clears it.
 */
#include "input/dos_text.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z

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

size_t dos_text_read_line(DosText* text, char* line, size_t size) {
  if (size == 0) return 0;
  size_t length = 0;
  // The bytes up to the next CR, LF or Ctrl-Z are copied at once: the
  // board-wide run reads the areas file once for each conference.
  while (length + 1 < size && !text->ended) {
    if (text->start == text->end) {
      text->start = 0;
      text->end =
          file_read(&text->file, text->buffer.data(), text->buffer.size());
      // Text gathered before an empty read is still returned, so a last line needs no LF.
      if (text->end == 0) break;
    }
    const char* from = text->buffer.data() + text->start;
    const size_t room = size - 1 - length;
    const size_t count =
        text->end - text->start < room ? text->end - text->start : room;
    size_t plain = 0;
    while (plain < count && from[plain] != kCarriageReturn &&
           from[plain] != '\n' && from[plain] != kEndOfFile) {
      line[length + plain] = from[plain];
      ++plain;
    }
    length += plain;
    text->start += plain;
    if (plain == count) continue;
    const char c = from[plain];
    ++text->start;
    // A CR is dropped wherever it stands and takes no room in the line.
    if (c == kCarriageReturn) continue;
    if (c == kEndOfFile) {
      text->ended = true;
      break;
    }
    line[length++] = c;  // the line's end
    break;
  }
  // A blank line still returns 1 for its LF, so it isn't taken for the end.
  if (length == 0) return 0;
  line[length] = '\0';
  return length;
}

bool dos_text_close(DosText* text) { return file_close(&text->file); }

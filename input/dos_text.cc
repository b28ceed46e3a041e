#include "input/dos_text.h"

#include <cstdint>
#include <cstring>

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
      if (text->end == 0) break;
    }
    const char* from = text->buffer.data() + text->start;
    const size_t room = size - 1 - length;
    const size_t count =
        text->end - text->start < room ? text->end - text->start : room;
    // Eight bytes at a time while none is below Ctrl-Z's code, as the
    // three that end plain bytes are and text is not, then byte by byte.
    size_t plain = 0;
    constexpr uint64_t kBelow = 0x1B1B1B1B1B1B1B1Bull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    while (plain + sizeof(uint64_t) <= count) {
      uint64_t word = 0;
      std::memcpy(&word, from + plain, sizeof word);
      if (((word - kBelow) & ~word & kHigh) != 0) break;
      plain += sizeof word;
    }
    while (plain < count && from[plain] != kCarriageReturn &&
           from[plain] != '\n' && from[plain] != kEndOfFile) {
      ++plain;
    }
    std::memcpy(line + length, from, plain);
    length += plain;
    text->start += plain;
    if (plain == count) continue;
    const char c = from[plain];
    ++text->start;
    if (c == kCarriageReturn) continue;
    if (c == kEndOfFile) {
      text->ended = true;
      break;
    }
    line[length++] = c;  // the line's end
    break;
  }
  if (length == 0) return 0;
  line[length] = '\0';
  return length;
}

bool dos_text_close(DosText* text) { return file_close(&text->file); }

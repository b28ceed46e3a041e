#include "input/input_findings.h"

#include <cstddef>

SeparatorFault separator_fault(char separator) {
  const auto byte = static_cast<unsigned char>(separator);
  if (byte == '\n' || byte == '\r') return SeparatorFault::kLineEnd;
  if (byte < 0x20 || byte == 0x7F) return SeparatorFault::kControl;
  // The bytes that start a sequence of two, three or four in UTF-8; a
  // continuation byte (0x80 to 0xBF) or one UTF-8 never uses is a code
  // page 437 character a sysop may mean.
  if (byte >= 0xC2 && byte <= 0xF4) return SeparatorFault::kUtf8Lead;
  return SeparatorFault::kNone;
}

bool starts_with_byte_order_mark(const File& file, int* error) {
  unsigned char start[3] = {};
  *error = 0;
  return file_read_at(&file, 0, start, sizeof start, error) == sizeof start &&
         start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
}

InputWarnings find_input_warnings(const RunFiles& files) {
  InputWarnings warnings{};
  warnings.areas_marked =
      starts_with_byte_order_mark(files.areas.file, &warnings.areas_error);
  warnings.separator = separator_fault(files.separator);
  warnings.separator_byte = static_cast<unsigned char>(files.separator);
  return warnings;
}

int count_input_warnings(const InputWarnings& warnings) {
  return static_cast<int>(warnings.areas_marked) +
         static_cast<int>(warnings.separator != SeparatorFault::kNone);
}

int line_of_early_end(const File& file) {
  char chunk[4096];
  int64_t at = 0;
  int line = 1;
  bool ended = false;
  for (;;) {
    int error = 0;
    const size_t count = file_read_at(&file, at, chunk, sizeof chunk, &error);
    if (count == 0) return 0;
    for (size_t i = 0; i < count; ++i) {
      const char c = chunk[i];
      if (!ended) {
        if (c == '\n') ++line;
        ended = c == '\x1A';
      } else if (c != '\r' && c != '\n' && c != '\x1A') {
        return line;
      }
    }
    at += static_cast<int64_t>(count);
  }
}

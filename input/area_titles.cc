#include "input/area_titles.h"

#include <cstring>

#include "stats/area_table.h"

namespace {

constexpr size_t kTitleStart = 5;  // after the code and one ignored byte

}  // namespace

AreaLine split_area_line(const char* line, size_t length) {
  AreaLine split{};
  // A NUL among the first four bytes stays in the code, which then matches
  // no entry; only a short line is blank-filled.
  const size_t code_length =
      length < kAreaCodeLength ? length : kAreaCodeLength;
  std::memcpy(split.code, line, code_length);
  std::memset(split.code + code_length, ' ', kAreaCodeLength - code_length);
  split.code[kAreaCodeLength] = '\0';
  // The line end is the one character the title leaves out; a last line
  // without one keeps every character of its title.
  const size_t text =
      length > 0 && line[length - 1] == '\n' ? length - 1 : length;
  split.title = line + (length > kTitleStart ? kTitleStart : length);
  split.title_length = text > kTitleStart ? text - kTitleStart : 0;
  return split;
}

int read_area_titles(RunFiles* files, AreaTable* table) {
  DosText* areas = &files->areas;
  dos_text_rewind(areas);
  char line[kAreasLineSize];
  while (dos_text_read_line(areas, line, sizeof line)) {
    const AreaLine split = split_area_line(line, std::strlen(line));
    area_table_set_titles(table, split.code, split.title, split.title_length);
  }
  return areas->file.error;
}

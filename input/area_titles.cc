#include "input/area_titles.h"

#include <cstring>

#include "input/input_files.h"
#include "stats/area_table.h"

namespace {

constexpr size_t kTitleStart = 5;  // after the code and one ignored byte

}  // namespace

AreaLine split_area_line(const char* line, size_t length) {
  AreaLine split{};
  const size_t code_length =
      length < kAreaCodeLength ? length : kAreaCodeLength;
  std::memcpy(split.code, line, code_length);
  std::memset(split.code + code_length, ' ', kAreaCodeLength - code_length);
  split.code[kAreaCodeLength] = '\0';
  // The line end is the one character the title leaves out.
  split.title = line + (length > kTitleStart ? kTitleStart : length);
  split.title_length = length > kTitleStart ? length - kTitleStart - 1 : 0;
  return split;
}

void load_area_titles() {
  dos_text_rewind(&g_run_files.areas);
  char line[kAreasLineSize];
  while (dos_text_read_line(&g_run_files.areas, line, sizeof line)) {
    const AreaLine split = split_area_line(line, std::strlen(line));
    area_table_set_titles(split.code, split.title, split.title_length);
  }
}

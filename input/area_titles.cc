#include "input/area_titles.h"

#include <cstring>

#include "input/input_files.h"
#include "stats/area_table.h"

namespace {

constexpr size_t kTitleStart = 5;  // after the code and one ignored byte

}  // namespace

void load_area_titles() {
  dos_text_rewind(&g_run_files.areas);
  char line[kAreasLineSize];
  while (dos_text_read_line(&g_run_files.areas, line, sizeof line)) {
    const size_t length = std::strlen(line);
    char code[kAreaCodeLength + 1];
    const size_t code_length =
        length < kAreaCodeLength ? length : kAreaCodeLength;
    std::memcpy(code, line, code_length);
    std::memset(code + code_length, ' ', kAreaCodeLength - code_length);
    code[kAreaCodeLength] = '\0';

    // The line end is the one character the title leaves out.
    const size_t title_length =
        length > kTitleStart ? length - kTitleStart - 1 : 0;
    area_table_set_titles(code, line + kTitleStart, title_length);
  }
}

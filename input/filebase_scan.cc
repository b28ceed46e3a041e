#include "input/filebase_scan.h"

#include <array>
#include <cinttypes>
#include <cstring>

#include "app/console.h"
#include "input/input_files.h"
#include "input/record_layout.h"
#include "stats/area_table.h"

namespace {

constexpr int64_t kProgressEvery = 100;

std::array<unsigned char, kFilebaseRecordSize> g_record;

uint32_t read_u32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

int16_t read_i16(const unsigned char* at) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(at[0] | static_cast<unsigned>(at[1]) << 8));
}

// The record's area code as the table compares it: blank-filled to four
// characters, then a NUL when the code was no longer than that. A longer
// code keeps its fifth character, which no entry's code has.
void area_code_of_record(char* code) {
  const char* text =
      reinterpret_cast<const char*>(g_record.data()) + kFileAreaCodeOffset;
  const size_t room = kFilebaseRecordSize - kFileAreaCodeOffset;
  size_t length = 0;
  while (length < room && length <= kAreaCodeLength && text[length] != '\0') {
    ++length;
  }
  if (length > kAreaCodeLength) {
    std::memcpy(code, text, kAreaCodeLength + 1);
    return;
  }
  std::memcpy(code, text, length);
  for (size_t i = length; i < kAreaCodeLength; ++i) code[i] = ' ';
  code[kAreaCodeLength] = '\0';
}

double percent_of(int64_t processed, int64_t record_count) {
  // A filebase measured empty that then grew has no share to show.
  if (record_count <= 0) return 0.0;
  const float percent =
      static_cast<float>(static_cast<double>(processed) /
                         static_cast<double>(record_count) * 100.0);
  return static_cast<double>(percent);
}

}  // namespace

void scan_filebase(int64_t record_count) {
  console_set_foreground(kYellow);
  console_print("#    0/%4" PRId64 " files -  0%% processed...\r",
                record_count);

  int64_t processed = 0;
  while (file_read(&g_run_files.filebase, g_record.data(), g_record.size()) ==
         g_record.size()) {
    ++processed;
    char code[kAreaCodeLength + 1];
    area_code_of_record(code);
    if (AreaEntry* entry = area_table_find_first(code)) {
      entry->bytes += read_u32(g_record.data() + kFileSizeOffset);
      entry->files += 1;
      entry->downloads += read_i16(g_record.data() + kDownloadCountOffset);
    }
    if (processed % kProgressEvery == 0) {
      console_print(
          "# %4" PRId64 "/%4" PRId64 " files - %2.0f%% processed...\r",
          processed, record_count, percent_of(processed, record_count));
    }
  }
  console_print("# %4" PRId64 "/%4" PRId64 " files - 100%% processed...\n\r",
                processed, record_count);
}

// The filebase scan: every entry's counters and the closing progress line,
// against the plain rule as the area table states it (area_table_find_first:
// the first entry whose code agrees in five bytes, a shared NUL ending the
// comparison). The first byte gives how many entry
// codes of four bytes follow (up to 31); the rest is the filebase.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <memory>
#include "fuzz/fuzz_support.h"
#include "input/filebase_scan.h"

#include "app/listing.h"
#include "console/messages.h"
#include "input/record_layout.h"
#include "platform/testing/file-memory.h"
#include "stats/area_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  const auto run = std::make_unique<Run>();
  AreaTable& table = run->areas;
  size_t at = 0;
  const size_t count = fuzz_take(data, size, &at, 1) % 32;
  const char* bytes = reinterpret_cast<const char*>(data);
  for (size_t i = 0; i < count; ++i, at += 4) {
    const std::string code =
        at < size ? std::string(bytes + at, std::min<size_t>(4, size - at))
                  : "";
    area_table_append(&table, code.data(), code.size());
  }
  const std::string filebase =
      at < size ? std::string(bytes + at, size - at) : "";
  memory_file_put("/b/FILES", filebase);
  FUZZ_CHECK(file_open_read(&run->files.filebase, "/b/FILES"));
  const int64_t record_count =
      static_cast<int64_t>(filebase.size() / kFilebaseRecordSize);

  // Its progress shown as a listing shows it.
  const ScanProgress shown_progress = {show_scan_start, show_scan_progress,
                                       show_scan_end};
  scan_filebase(&run->files.filebase, record_count,
                ScanInto{&table, nullptr, false}, &run->scan, kScanSharing,
                &shown_progress);

  struct Counters {
    int64_t bytes = 0, files = 0, downloads = 0;
  };
  std::vector<Counters> expected(table.count);
  for (int64_t r = 0; r < record_count; ++r) {
    const std::string record = filebase.substr(
        static_cast<size_t>(r) * kFilebaseRecordSize, kFilebaseRecordSize);
    std::string code = c_text(record.substr(kFileAreaCodeOffset));
    while (code.size() < 4) code += ' ';
    const int found = area_table_find_first(table, code.c_str());
    if (found < 0) continue;
    const auto e = static_cast<size_t>(found);
    const auto* u = reinterpret_cast<const unsigned char*>(record.data());
    expected[e].bytes += static_cast<int64_t>(
        static_cast<uint32_t>(u[15] | u[16] << 8 | u[17] << 16) |
        static_cast<uint32_t>(u[18]) << 24);
    expected[e].files += 1;
    expected[e].downloads += static_cast<int16_t>(u[45] | u[46] << 8);
  }
  for (size_t e = 0; e < table.count; ++e) {
    const AreaEntry& entry = table.entries[e];
    FUZZ_CHECK(entry.bytes == expected[e].bytes);
    FUZZ_CHECK(entry.files == expected[e].files);
    FUZZ_CHECK(entry.downloads == expected[e].downloads);
  }
  char last[96];
  std::snprintf(last, sizeof last,
                "# %4" PRId64 "/%4" PRId64 " files - 100%% processed...\n\r",
                record_count, record_count);
  const std::string& shown = fuzz_console_text();
  FUZZ_CHECK(shown.size() >= std::strlen(last) &&
             shown.compare(shown.size() - std::strlen(last), std::string::npos,
                           last) == 0);
  size_t progress_lines = 0;
  for (char c : shown) progress_lines += c == '\r';
  FUZZ_CHECK(progress_lines == 2 + static_cast<size_t>(record_count / 100));
  file_close(&run->files.filebase);
  return 0;
}

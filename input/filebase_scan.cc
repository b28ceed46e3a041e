#include "input/filebase_scan.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "input/input_files.h"
#include "input/record_layout.h"
#include "stats/area_table.h"

namespace {

constexpr int64_t kProgressEvery = 100;

// Records are read a block at a time, about 128 KiB as a file copy reads,
// which keeps the block in the processor's cache while it is counted.
constexpr size_t kBlockRecords = 231;
// Page-aligned: the kernel copies into an aligned buffer several times faster.
alignas(4096)
    std::array<unsigned char, kBlockRecords * kFilebaseRecordSize> g_block;

uint32_t read_u32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

int16_t read_i16(const unsigned char* at) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(at[0] | static_cast<unsigned>(at[1]) << 8));
}

// The record's area code blank-filled to four characters and packed as the
// table packs its codes. A code of more than four characters matches no
// entry, since every entry's code ends after four; it gives 0, which no
// entry's code packs to, as none holds a NUL. Found without a loop over
// the code's bytes, whose number varies from record to record and would
// make the processor guess wrong.
uint32_t record_key(const unsigned char* record) {
  const unsigned char* code = record + kFileAreaCodeOffset;
  // Written out so that compilers see one little-endian load.
  const uint64_t bytes = static_cast<uint64_t>(code[0]) |
                         static_cast<uint64_t>(code[1]) << 8 |
                         static_cast<uint64_t>(code[2]) << 16 |
                         static_cast<uint64_t>(code[3]) << 24 |
                         static_cast<uint64_t>(code[4]) << 32 |
                         static_cast<uint64_t>(code[5]) << 40 |
                         static_cast<uint64_t>(code[6]) << 48 |
                         static_cast<uint64_t>(code[7]) << 56;
  // The high bit of each byte that is NUL, and of none before the first NUL.
  constexpr uint64_t kLow = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t nul = (bytes - kLow) & ~bytes & kHigh;
  const int length = nul == 0 ? 8 : __builtin_ctzll(nul) / 8;
  const int kept_length = length < 4 ? length : 4;
  const uint64_t kept = (uint64_t{1} << (8 * kept_length)) - 1;
  const auto key =
      static_cast<uint32_t>((bytes & kept) | (0x20202020u & ~kept));
  return length > static_cast<int>(kAreaCodeLength) ? 0 : key;
}
static_assert(kFileAreaCodeOffset + 8 <= kFilebaseRecordSize,
              "the code's first eight bytes are inside the record");

// An entry's code packed the same way. Entry codes are four characters
// without a NUL, so they agree with a record's code in the five-byte
// comparison exactly when the packed forms are equal.
uint32_t code_key(const char* code) {
  uint32_t key = 0;
  for (size_t i = 0; i < kAreaCodeLength; ++i) {
    key |= static_cast<uint32_t>(static_cast<unsigned char>(code[i]))
           << (8 * i);
  }
  return key;
}

// From packed codes to the first entry with each code, by open addressing
// over more than three times as many slots as a table has entries. The
// counts are gathered in a tally per entry and added to the entries at the
// end. A record of no entry is counted in a spare tally, one of several
// picked by where its search ended, which nothing reads: that spares a
// branch on the outcome, and keeps such records from each waiting on the
// one before. Index and tallies stay small (16 KiB together), so that they
// stay in the processor's nearest cache although every block read passes
// through it.
constexpr int kIndexBits = 10;
constexpr size_t kIndexSlots = size_t{1} << kIndexBits;
static_assert(kIndexSlots >= 3 * kMaxAreas, "the index stays sparse");
constexpr size_t kSpareTallies = 16;
constexpr uint16_t kEmpty = 0xFFFF;

struct IndexSlot {
  uint32_t key;
  uint16_t tally;  // an entry's index, or kEmpty
};

struct Tally {
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

std::array<IndexSlot, kIndexSlots> g_index;
std::array<Tally, kMaxAreas + kSpareTallies> g_tallies;

size_t slot_of(uint32_t key) {
  // Fibonacci hashing: the top bits of the product depend on all of the key.
  return (key * 0x9E3779B1u) >> (32 - kIndexBits);
}

// The slot where `key` is, or else the empty slot where its search ends.
// Nearly every search ends at its first slot, found or empty alike, so the
// loop's branch is well predicted.
size_t find_slot(uint32_t key) {
  size_t at = slot_of(key);
  while (g_index[at].tally != kEmpty && g_index[at].key != key) {
    at = (at + 1) % kIndexSlots;
  }
  return at;
}

double percent_of(int64_t processed, int64_t record_count) {
  // A filebase measured empty that then grew has no share to show.
  if (record_count <= 0) return 0.0;
  const float percent =
      static_cast<float>(static_cast<double>(processed) /
                         static_cast<double>(record_count) * 100.0);
  return static_cast<double>(percent);
}

// Appends `value` right-aligned in `width` columns at least.
char* put_number(char* at, uint64_t value, int width) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) *at++ = ' ';
  while (n > 0) *at++ = digits[--n];
  return at;
}

// "# %4ld/%4ld files - %2.0f%% processed...\r", made without the formatted
// output functions: the line is shown ten thousand times in a scan of a
// million records, and formatting the percentage would cost more than
// counting the records. The percentage is rounded as "%.0f" rounds, to the
// nearest whole number and a tie to the even one, which is what nearbyint
// does in the default rounding mode.
void show_progress(int64_t processed, int64_t record_count) {
  const double percent = std::nearbyint(percent_of(processed, record_count));
  char line[400];  // room for "%2.0f" of the largest double
  if (!(percent < 1e15)) {
    const int n = std::snprintf(line, sizeof line,
                                "# %4" PRId64 "/%4" PRId64
                                " files - %2.0f%% processed...\r",
                                processed, record_count, percent);
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
      console_write_progress(line, static_cast<size_t>(n));
    }
    return;
  }
  char* at = line;
  *at++ = '#';
  *at++ = ' ';
  at = put_number(at, static_cast<uint64_t>(processed), 4);
  *at++ = '/';
  at = put_number(at, static_cast<uint64_t>(record_count), 4);
  constexpr char kFiles[] = " files - ";
  std::memcpy(at, kFiles, sizeof kFiles - 1);
  at += sizeof kFiles - 1;
  at = put_number(at, static_cast<uint64_t>(percent), 2);
  constexpr char kProcessed[] = "% processed...\r";
  std::memcpy(at, kProcessed, sizeof kProcessed - 1);
  at += sizeof kProcessed - 1;
  console_write_progress(line, static_cast<size_t>(at - line));
}

}  // namespace

void prepare_attribution() {
  for (IndexSlot& slot : g_index) slot = IndexSlot{0, kEmpty};
  for (Tally& tally : g_tallies) tally = Tally{};
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const uint32_t key = code_key(g_area_table.entries[i].code);
    const size_t at = find_slot(key);
    // A later entry with the same code never counts: the first one stays.
    if (g_index[at].tally == kEmpty) {
      g_index[at] = IndexSlot{key, static_cast<uint16_t>(i)};
    }
  }
}

void attribute_records(const unsigned char* records, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kFilebaseRecordSize;
    const size_t at = find_slot(record_key(record));
    const uint16_t found = g_index[at].tally;
    Tally& tally =
        g_tallies[found != kEmpty ? found : kMaxAreas + at % kSpareTallies];
    tally.bytes += read_u32(record + kFileSizeOffset);
    tally.files += 1;
    tally.downloads += read_i16(record + kDownloadCountOffset);
  }
}

void finish_attribution() {
  for (size_t i = 0; i < g_area_table.count; ++i) {
    AreaEntry& entry = g_area_table.entries[i];
    entry.bytes += g_tallies[i].bytes;
    entry.files += g_tallies[i].files;
    entry.downloads += g_tallies[i].downloads;
    g_tallies[i] = Tally{};
  }
}

void scan_filebase(int64_t record_count) {
  console_set_foreground(kYellow);
  console_print("#    0/%4" PRId64 " files -  0%% processed...\r",
                record_count);

  prepare_attribution();
  int64_t processed = 0;
  // A short read is the file's end as it is now; its trailing part of a
  // record, if any, is not a record.
  size_t got;
  do {
    got = file_read(&g_run_files.filebase, g_block.data(), g_block.size());
    const size_t records = got / kFilebaseRecordSize;
    attribute_records(g_block.data(), records);
    // The progress lines of every hundredth record in the block, as if
    // each were shown right after its record.
    const int64_t before = processed;
    processed += static_cast<int64_t>(records);
    for (int64_t shown = before - before % kProgressEvery + kProgressEvery;
         shown <= processed; shown += kProgressEvery) {
      show_progress(shown, record_count);
    }
  } while (got == g_block.size());
  finish_attribution();
  console_print("# %4" PRId64 "/%4" PRId64 " files - 100%% processed...\n\r",
                processed, record_count);
}

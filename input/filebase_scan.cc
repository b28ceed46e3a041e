#include "input/filebase_scan.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

// SSE2, which every x86-64 processor has, compares several bytes or codes
// at once; other processors take the portable path, which tests can also
// ask for.
#if defined(__SSE2__) && !defined(FYLOX_PORTABLE_SCAN)
#define FYLOX_SCAN_SSE2 1
#include <emmintrin.h>
#endif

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

// Codes are compared in a folded form: the code blank-filled to four
// characters, each byte exclusive-ored with a blank. Folding makes the
// blank fill free, as the bytes after a record's NUL simply become zero,
// and leaves 0x20 as a byte that no code of an entry or a record folds to,
// since it stands for a NUL. A record code of five or more characters
// folds to one whose first byte is 0x20, which therefore matches nothing.
constexpr uint32_t kFoldBlanks = 0x20202020u;

// How a code whose first NUL is at 0 to 4 folds, and (the last) a code
// without a NUL in its first five bytes, which is too long: its first byte
// is turned into 0x20 and the rest folded.
struct FoldStep {
  uint32_t keep;  // the bytes of the code that are kept
  uint32_t fold;  // what the kept bytes are exclusive-ored with
};
constexpr std::array<FoldStep, 6> kFoldSteps = {{
    {0x00000000u, 0x00000000u},
    {0x000000FFu, 0x00000020u},
    {0x0000FFFFu, 0x00002020u},
    {0x00FFFFFFu, 0x00202020u},
    {0xFFFFFFFFu, 0x20202020u},
    {0xFFFFFF00u, 0x20202020u},
}};

// The record's area code folded. Computed without a branch: the code's
// length varies from record to record, and the processor would guess it
// wrong.
inline __attribute__((always_inline)) uint32_t record_key(
    const unsigned char* record) {
  const unsigned char* code = record + kFileAreaCodeOffset;
  const uint32_t first_four = read_u32(code);
#if defined(FYLOX_SCAN_SSE2)
  // The eight bytes compared with NUL at once. The register's upper eight
  // bytes are zero, so they count as NULs, past the cap of five.
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(code));
  const auto nuls = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  const FoldStep step =
      kFoldSteps[static_cast<unsigned>(__builtin_ctz(nuls | 1u << 5))];
  return (first_four & step.keep) ^ step.fold;
#else
  // Written out so that compilers see one little-endian load.
  const uint64_t bytes = static_cast<uint64_t>(code[0]) |
                         static_cast<uint64_t>(code[1]) << 8 |
                         static_cast<uint64_t>(code[2]) << 16 |
                         static_cast<uint64_t>(code[3]) << 24 |
                         static_cast<uint64_t>(code[4]) << 32 |
                         static_cast<uint64_t>(code[5]) << 40 |
                         static_cast<uint64_t>(code[6]) << 48 |
                         static_cast<uint64_t>(code[7]) << 56;
  // The lowest set bit of `nul` is the high bit of the first NUL byte (bits
  // above it may be wrong, and are not used). From it, a mask of the bytes
  // before that NUL: all eight when there is none.
  constexpr uint64_t kLow = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t nul = (bytes - kLow) & ~bytes & kHigh;
  const uint64_t before_nul = ((nul & (0 - nul)) >> 7) - 1;
  const uint32_t key =
      (first_four ^ kFoldBlanks) & static_cast<uint32_t>(before_nul);
  // A fifth byte before the NUL makes the code too long; the first byte of
  // its key, folded, is then turned into 0x20 by folding it once more.
  const uint32_t too_long_first =
      static_cast<uint32_t>(bytes & before_nul >> 32) & 0xFFu;
  return key ^ too_long_first;
#endif
}
static_assert(kFileAreaCodeOffset + 8 <= kFilebaseRecordSize,
              "the code's first eight bytes are inside the record");

// An entry's code folded the same way. Entry codes are four characters
// without a NUL, so they agree with a record's code in the five-byte
// comparison exactly when the folded forms are equal.
static_assert(kAreaCodeLength == 4, "a code is packed in 32 bits");
uint32_t code_key(const char* code) {
  return read_u32(reinterpret_cast<const unsigned char*>(code)) ^ kFoldBlanks;
}

// Counts gather in a tally per entry, added to the entries when the scan
// ends. A record of no entry goes to one of a few spare tallies that nothing
// reads, so that counting it takes the same steps as any other record.
constexpr size_t kSpareTallies = 16;

struct Tally {
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

std::array<Tally, kMaxAreas + kSpareTallies> g_tallies;

// The index from packed codes to the first entry with each code. A code's
// bucket comes from multiplying it by a number chosen when the index is
// built, one for which no bucket gets more than four codes; the four are
// then compared with a record's code at once, and the match, or a spare
// tally when there is none, is picked without a branch. Buckets and
// tallies (24 KiB) stay in the nearest caches while the blocks pass.
constexpr int kBucketBits = 9;
constexpr size_t kBuckets = size_t{1} << kBucketBits;
constexpr size_t kLanes = 4;
static_assert(kBuckets * kLanes >= 6 * kMaxAreas, "buckets stay sparse");
// An empty lane: four folded NULs, the key of no code.
constexpr uint32_t kNoCode = kFoldBlanks;
constexpr int kMultiplierTries = 64;

// A lane's tally is kept as its byte offset in g_tallies, which saves the
// scan a multiplication per record.
struct alignas(32) Bucket {
  uint32_t keys[kLanes];
  uint16_t tally_offsets[kLanes + 1];  // one per lane, then the spare one
};
static_assert((kMaxAreas + kSpareTallies) * sizeof(Tally) <= UINT16_MAX,
              "every tally's offset fits a lane");

uint16_t tally_offset(size_t tally) {
  return static_cast<uint16_t>(tally * sizeof(Tally));
}

Tally& tally_at(uint16_t offset) {
  return *reinterpret_cast<Tally*>(
      reinterpret_cast<unsigned char*>(g_tallies.data()) + offset);
}

std::array<Bucket, kBuckets> g_buckets;
uint32_t g_multiplier = 0;

size_t bucket_of(uint32_t key, uint32_t multiplier) {
  return (key * multiplier) >> (32 - kBucketBits);
}

// Which of the bucket's lanes holds `key`: 0 to 3, or 4 for none.
unsigned lane_of(const Bucket& bucket, uint32_t key) {
#if defined(FYLOX_SCAN_SSE2)
  const __m128i keys =
      _mm_load_si128(reinterpret_cast<const __m128i*>(bucket.keys));
  const __m128i equal =
      _mm_cmpeq_epi32(keys, _mm_set1_epi32(static_cast<int>(key)));
  const auto found =
      static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal)));
#else
  const unsigned found =
      (bucket.keys[0] == key) | (bucket.keys[1] == key) << 1 |
      (bucket.keys[2] == key) << 2 | (bucket.keys[3] == key) << 3;
#endif
  return static_cast<unsigned>(__builtin_ctz(found | 1u << kLanes));
}

// The multipliers tried, odd and spread, the same on every run.
uint32_t multiplier_candidate(int attempt) {
  uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(attempt + 1);
  x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(x >> 32) | 1u;
}

// Fills the buckets with the table's codes for `multiplier`; false when a
// bucket would need a fifth lane.
bool fill_buckets(uint32_t multiplier) {
  for (size_t b = 0; b < kBuckets; ++b) {
    Bucket& bucket = g_buckets[b];
    for (size_t lane = 0; lane < kLanes; ++lane) bucket.keys[lane] = kNoCode;
    const uint16_t spare = tally_offset(kMaxAreas + b % kSpareTallies);
    for (uint16_t& offset : bucket.tally_offsets) offset = spare;
  }
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const uint32_t key = code_key(g_area_table.entries[i].code);
    Bucket& bucket = g_buckets[bucket_of(key, multiplier)];
    // A later entry with the same code never counts: the first one stays.
    if (lane_of(bucket, key) < kLanes) continue;
    size_t lane = 0;
    while (lane < kLanes && bucket.keys[lane] != kNoCode) ++lane;
    if (lane == kLanes) return false;
    bucket.keys[lane] = key;
    bucket.tally_offsets[lane] = tally_offset(i);
  }
  return true;
}

// For a table whose codes no multiplier tried spreads over the buckets, the
// index is open addressing instead: a search runs from a code's home slot to
// the code or to an empty slot. Slower, as its loop has a branch the
// processor cannot always guess, but never full.
constexpr int kProbeBits = 10;
constexpr size_t kProbeSlots = size_t{1} << kProbeBits;
static_assert(kProbeSlots >= 3 * kMaxAreas, "the probing index stays sparse");
constexpr uint16_t kEmpty = 0xFFFF;

struct ProbeSlot {
  uint32_t key;
  uint16_t tally;  // an entry's index, or kEmpty
};

std::array<ProbeSlot, kProbeSlots> g_probe;
AttributionIndex g_index_kind = AttributionIndex::kBuckets;

size_t find_probe_slot(uint32_t key) {
  size_t at = (key * 0x9E3779B1u) >> (32 - kProbeBits);
  while (g_probe[at].tally != kEmpty && g_probe[at].key != key) {
    at = (at + 1) % kProbeSlots;
  }
  return at;
}

void fill_probe() {
  for (ProbeSlot& slot : g_probe) slot = ProbeSlot{kNoCode, kEmpty};
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const uint32_t key = code_key(g_area_table.entries[i].code);
    const size_t at = find_probe_slot(key);
    if (g_probe[at].tally == kEmpty) {
      g_probe[at] = ProbeSlot{key, static_cast<uint16_t>(i)};
    }
  }
}

void add_record(Tally& tally, const unsigned char* record) {
  tally.bytes += read_u32(record + kFileSizeOffset);
  tally.files += 1;
  tally.downloads += read_i16(record + kDownloadCountOffset);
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

// `value` (0 or more, below 2^52) rounded as "%.0f" rounds it: to the
// nearest whole number, a tie to the even one. Each step is exact in that
// range.
uint64_t rounded_half_even(double value) {
  const auto whole = static_cast<uint64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 == 1)) return whole + 1;
  return whole;
}

// "# %4ld/%4ld files - %2.0f%% processed...\r", made without the formatted
// output functions: the line is shown ten thousand times in a scan of a
// million records, and formatting the percentage would cost more than
// counting the records.
void show_progress(int64_t processed, int64_t record_count) {
  const double percent = percent_of(processed, record_count);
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
  at = put_number(at, rounded_half_even(percent), 2);
  constexpr char kProcessed[] = "% processed...\r";
  std::memcpy(at, kProcessed, sizeof kProcessed - 1);
  at += sizeof kProcessed - 1;
  console_write_progress(line, static_cast<size_t>(at - line));
}

}  // namespace

void prepare_attribution(AttributionIndex preferred) {
  for (Tally& tally : g_tallies) tally = Tally{};
  g_index_kind = AttributionIndex::kProbe;
  for (int attempt = 0;
       preferred == AttributionIndex::kBuckets && attempt < kMultiplierTries;
       ++attempt) {
    g_multiplier = multiplier_candidate(attempt);
    if (fill_buckets(g_multiplier)) {
      g_index_kind = AttributionIndex::kBuckets;
      return;
    }
  }
  fill_probe();
}

AttributionIndex attribution_index() { return g_index_kind; }

void attribute_records(const unsigned char* records, size_t count) {
  if (g_index_kind == AttributionIndex::kProbe) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* record = records + i * kFilebaseRecordSize;
      const size_t at = find_probe_slot(record_key(record));
      const uint16_t found = g_probe[at].tally;
      add_record(
          g_tallies[found != kEmpty ? found : kMaxAreas + at % kSpareTallies],
          record);
    }
    return;
  }
  const uint32_t multiplier = g_multiplier;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kFilebaseRecordSize;
    const uint32_t key = record_key(record);
    const Bucket* bucket = g_buckets.data() + bucket_of(key, multiplier);
    const unsigned lane = lane_of(*bucket, key);
    add_record(tally_at(bucket->tally_offsets[lane]), record);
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

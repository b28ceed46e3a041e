#include "input/filebase_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// SSE2, which every x86-64 processor has, compares several bytes or codes
// at once; other processors take the portable path, which tests can also
// ask for.
#if defined(__SSE2__) && !defined(FYLOX_PORTABLE_SCAN)
#define FYLOX_SCAN_SSE2 1
#include <emmintrin.h>
#endif

#include "platform/parallel.h"
#include "stats/code_key.h"
#include "stats/record_fields.h"

namespace {

constexpr int64_t kProgressEvery = 100;

// The record's area code folded (stats/code_key.h).
inline __attribute__((always_inline)) uint32_t record_key(
    const unsigned char* record) {
#if defined(FYLOX_SCAN_SSE2)
  return record_code_key_sse2(record + kFileAreaCodeOffset);
#else
  return record_code_key_portable(record + kFileAreaCodeOffset);
#endif
}
static_assert(kFileAreaCodeOffset + 8 <= kFilebaseRecordSize,
              "the code's first eight bytes are inside the record");

// The index from packed codes to the first entry with each code. A code's
// bucket comes from multiplying it by a number chosen when the index is
// built, one for which no bucket gets more than four codes; the four are
// then compared with a record's code at once, and the match, or a spare
// tally when there is none, is picked without a branch. Buckets and
// tallies (24 KiB) stay in the nearest caches while the blocks pass.
using Bucket = Attribution::Bucket;
using Tally = Attribution::Tally;
constexpr size_t kBuckets = Attribution::kBuckets;
constexpr int kBucketBits = 9;
static_assert(kBuckets == size_t{1} << kBucketBits, "a bucket per bit pattern");
constexpr size_t kLanes = 4;
static_assert(kBuckets * kLanes >= 6 * kMaxAreas, "buckets stay sparse");
// An empty lane: four folded NULs, the key of no code.
constexpr uint32_t kNoCode = kCodeKeyFold;
constexpr size_t kSpareTallies = Attribution::kSpareTallies;

// A lane's tally is kept as its byte offset in the tallies, which saves the
// scan a multiplication per record.
static_assert((kMaxAreas + kSpareTallies) * sizeof(Tally) <= UINT16_MAX,
              "every tally's offset fits a lane");

uint16_t tally_offset(size_t tally) {
  return static_cast<uint16_t>(tally * sizeof(Tally));
}

Tally& tally_at(Attribution* attribution, uint16_t offset) {
  return *reinterpret_cast<Tally*>(
      reinterpret_cast<unsigned char*>(attribution->tallies.data()) + offset);
}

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
bool fill_buckets(Attribution* attribution, const AreaTable& table,
                  uint32_t multiplier) {
  for (size_t b = 0; b < kBuckets; ++b) {
    Bucket& bucket = attribution->buckets[b];
    for (size_t lane = 0; lane < kLanes; ++lane) bucket.keys[lane] = kNoCode;
    const uint16_t spare = tally_offset(kMaxAreas + b % kSpareTallies);
    for (uint16_t& offset : bucket.tally_offsets) offset = spare;
  }
  for (size_t i = 0; i < table.count; ++i) {
    const uint32_t key = code_key(table.entries[i].code);
    Bucket& bucket = attribution->buckets[bucket_of(key, multiplier)];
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

// Counts `record` into `counters`: an entry's tally, a code's, or a
// share's.
template <typename Counters>
void add_record(Counters& counters, const unsigned char* record) {
  counters.bytes += read_u32(record + kFileSizeOffset);
  counters.files += 1;
  counters.downloads += read_i16(record + kDownloadCountOffset);
}

// Adds the counters of `from` to those of `to`.
template <typename To, typename From>
void add_counters(To& to, const From& from) {
  to.bytes += from.bytes;
  to.files += from.files;
  to.downloads += from.downloads;
}

unsigned char* page_aligned(unsigned char* storage) {
  constexpr uintptr_t kPage = 4096;
  const auto at = reinterpret_cast<uintptr_t>(storage);
  return storage + ((kPage - at % kPage) % kPage);
}

// The plain rule for a record: its code, up to five bytes and its NUL,
// blank-filled to four, compared as the table states it.
int first_entry_by_rule(const AreaTable& table, const unsigned char* record) {
  const auto* code =
      reinterpret_cast<const char*>(record + kFileAreaCodeOffset);
  char padded[kAreaCodeLength + 2] = {};
  size_t length = 0;
  while (length < kAreaCodeLength + 1 && code[length] != '\0') {
    padded[length] = code[length];
    ++length;
  }
  while (length < kAreaCodeLength) padded[length++] = ' ';
  return area_table_find_first(table, padded);
}

}  // namespace

int64_t filebase_record_count(File* filebase) {
  const int64_t count =
      file_size(filebase) / static_cast<int64_t>(kFilebaseRecordSize);
  file_seek(filebase, 0);
  return count;
}

void prepare_attribution(Attribution* attribution, const AreaTable& table,
                         int multiplier_tries) {
  for (Tally& tally : attribution->tallies) tally = Tally{};
  attribution->table = &table;
  attribution->uses_buckets = false;
  for (int attempt = 0; attempt < multiplier_tries; ++attempt) {
    attribution->multiplier = multiplier_candidate(attempt);
    if (fill_buckets(attribution, table, attribution->multiplier)) {
      attribution->uses_buckets = true;
      return;
    }
  }
}

void attribute_records(Attribution* attribution, const unsigned char* records,
                       size_t count) {
  if (!attribution->uses_buckets) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* record = records + i * kFilebaseRecordSize;
      const int found = first_entry_by_rule(*attribution->table, record);
      add_record(attribution->tallies[found >= 0 ? static_cast<size_t>(found)
                                                 : kMaxAreas],
                 record);
    }
    return;
  }
  const uint32_t multiplier = attribution->multiplier;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kFilebaseRecordSize;
    const uint32_t key = record_key(record);
    const Bucket* bucket =
        attribution->buckets.data() + bucket_of(key, multiplier);
    const unsigned lane = lane_of(*bucket, key);
    add_record(tally_at(attribution, bucket->tally_offsets[lane]), record);
  }
}

void finish_attribution(Attribution* attribution, AreaTable* table) {
  for (size_t i = 0; i < table->count; ++i) {
    Tally& tally = attribution->tallies[i];
    add_counters(table->entries[i], tally);
    tally = Tally{};
  }
}

namespace {

// What counts the records of a block: a function and what it counts into.
using CountRecords = void (*)(void* context, const unsigned char* records,
                              size_t record_count);

// Tells `progress` of every hundredth record from after `before` up to
// `processed`, as if each were told right after its record.
void advance_between(const ScanProgress* progress, int64_t before,
                     int64_t processed, int64_t record_count) {
  if (progress == nullptr || progress->advanced == nullptr) return;
  for (int64_t shown = before - before % kProgressEvery + kProgressEvery;
       shown <= processed; shown += kProgressEvery) {
    progress->advanced(shown, record_count);
  }
}

void tell_end(const ScanProgress* progress, int64_t processed,
              int64_t record_count) {
  if (progress != nullptr && progress->ended != nullptr) {
    progress->ended(processed, record_count);
  }
}

// Reads the filebase a block at a time from its current position to its
// end as it is while being read, handing each block's whole records to
// `count`; `result->records` were read before.
void scan_rest(File* filebase, int64_t record_count, unsigned char* block,
               CountRecords count, void* context, const ScanProgress* progress,
               ScanResult* result) {
  // A short read is the file's end as it is now; its trailing part of a
  // record, if any, is not a record.
  size_t got;
  do {
    got = file_read(filebase, block, kScanBlockSize);
    const size_t records = got / kFilebaseRecordSize;
    count(context, block, records);
    const int64_t before = result->records;
    result->records += static_cast<int64_t>(records);
    advance_between(progress, before, result->records, record_count);
  } while (got == kScanBlockSize);
  // A failed read is not the file's end: what was counted is not the
  // filebase's total.
  result->error = filebase->error;
  if (result->error == 0) tell_end(progress, result->records, record_count);
}

// One share of a parallel scan: its records, its block and its counters,
// and what it read.
struct Share {
  int64_t first;  // record
  int64_t end;
  unsigned char* block;
  size_t block_records;
  void* context;  // what the scan's function counts into
  int64_t read;   // records
  int error;
};

struct ParallelScan {
  const File* filebase;
  CountRecords count;
  Share shares[kMostShares];
};

void scan_share(void* context, size_t index) {
  auto* scan = static_cast<ParallelScan*>(context);
  Share& share = scan->shares[index];
  int64_t at = share.first;
  while (at < share.end) {
    const int64_t wanted_records =
        std::min<int64_t>(share.end - at, share.block_records);
    const size_t wanted =
        static_cast<size_t>(wanted_records) * kFilebaseRecordSize;
    const size_t got = file_read_at(
        scan->filebase, at * static_cast<int64_t>(kFilebaseRecordSize),
        share.block, wanted, &share.error);
    const size_t records = got / kFilebaseRecordSize;
    scan->count(share.context, share.block, records);
    at += static_cast<int64_t>(records);
    share.read += static_cast<int64_t>(records);
    // A file that shrank, or a read that failed: this share ends here.
    if (got < wanted) break;
  }
}

// How many shares a scan of `record_count` records takes: 1 to read it on
// this thread alone.
int share_count_for(int64_t record_count, const ScanSharing& sharing) {
  if (record_count < sharing.parallel_from) return 1;
  int shares = sharing.most_shares != 0         ? sharing.most_shares
               : parallel_processor_count() > 1 ? kMostShares
                                                : 1;
  if (shares > kMostShares) shares = kMostShares;
  if (shares > record_count) shares = static_cast<int>(record_count);
  return shares < 1 ? 1 : shares;
}

// Reads the measured records in `*share_count` shares, each with `count`
// into `contexts[i]`, then the rest as scan_rest does, into `contexts[0]`.
// A share that met the file's end early ends the scan there: later shares
// may have read on before the file was cut, so `*share_count` is lowered to
// the shares whose counters make the totals of a prefix of the file.
void scan_in_shares(File* filebase, int64_t record_count, FilebaseScan* scan,
                    int* share_count_io, CountRecords count,
                    void* const* contexts, const ScanProgress* progress,
                    ScanResult* result) {
  const int share_count = *share_count_io;
  ParallelScan parallel{filebase, count, {}};
  for (int i = 0; i < share_count; ++i) {
    Share& share = parallel.shares[i];
    share.first = record_count * i / share_count;
    share.end = record_count * (i + 1) / share_count;
    share.context = contexts[i];
    if (i == 0) {
      share.block = page_aligned(scan->block_storage);
      share.block_records = kScanBlockRecords;
    } else {
      share.block = page_aligned(scan->shares[i - 1].block_storage);
      share.block_records = kShareBlockRecords;
    }
  }
  parallel_for(static_cast<size_t>(share_count), share_count, scan_share,
               &parallel);
  for (int i = 0; i < share_count; ++i) {
    if (parallel.shares[i].error != 0) {
      result->error = parallel.shares[i].error;
      return;
    }
  }
  bool whole = true;  // every share read all of its records
  for (int i = 0; i < share_count && whole; ++i) {
    const Share& share = parallel.shares[i];
    result->records += share.read;
    whole = share.read == share.end - share.first;
    *share_count_io = i + 1;
  }
  advance_between(progress, 0, result->records, record_count);
  if (!whole) {
    tell_end(progress, result->records, record_count);
    return;
  }
  file_seek(filebase, record_count * static_cast<int64_t>(kFilebaseRecordSize));
  scan_rest(filebase, record_count, page_aligned(scan->block_storage), count,
            contexts[0], progress, result);
}

void count_for_table(void* attribution, const unsigned char* records,
                     size_t count) {
  attribute_records(static_cast<Attribution*>(attribution), records, count);
}

void count_by_code(void* tallies, const unsigned char* records, size_t count) {
  auto* const by_code = static_cast<CodeTallies*>(tallies);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kFilebaseRecordSize;
    CodeTally* tally = code_tallies_find(by_code, record_key(record));
    if (tally != nullptr) add_record(*tally, record);
  }
}

// A share of the board-wide scan on several threads: it finds each
// record's code in the index and counts into its own counters in that
// code's place.
struct CodeShare {
  const CodeIndex* index;
  Tally* counts;
};

constexpr size_t kCodeIndexMask = (size_t{1} << kCodeIndexBits) - 1;
static_assert(kParallelCodes * 2 <= kCodeIndexMask + 1,
              "the index stays at most half full");

size_t code_index_slot(const CodeIndex& index, uint32_t key) {
  size_t slot = (key * 0x9E3779B1u) >> (32 - kCodeIndexBits);
  while (index.keys[slot] != kNoCode && index.keys[slot] != key) {
    slot = (slot + 1) & kCodeIndexMask;
  }
  return slot;
}

// The codes of at most kParallelCodes tallies, each with its order.
void build_code_index(const CodeTallies& tallies, CodeIndex* index) {
  index->keys.fill(kNoCode);
  for (size_t i = 0; i < tallies.count; ++i) {
    const CodeTally& tally = code_tallies_used(tallies, i);
    const size_t slot = code_index_slot(*index, tally.key);
    index->keys[slot] = tally.key;
    index->orders[slot] = static_cast<uint16_t>(i);
  }
}

void count_by_code_apart(void* share, const unsigned char* records,
                         size_t count) {
  auto* const apart = static_cast<CodeShare*>(share);
  const CodeIndex& index = *apart->index;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kFilebaseRecordSize;
    const size_t slot = code_index_slot(index, record_key(record));
    if (index.keys[slot] == kNoCode) continue;
    add_record(apart->counts[index.orders[slot]], record);
  }
}

void count_every_code(void* tallies, const unsigned char* records,
                      size_t count) {
  auto* const by_code = static_cast<CodeTallies*>(tallies);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* record = records + i * kFilebaseRecordSize;
    CodeTally* tally = code_tallies_insert(by_code, record_key(record));
    if (tally != nullptr) {
      add_record(*tally, record);
    } else {
      ++by_code->records_not_held;
    }
  }
}

ScanResult scan_into_table(File* filebase, int64_t record_count,
                           AreaTable* table, FilebaseScan* scan,
                           int share_count, const ScanProgress* progress) {
  ScanResult result{};
  prepare_attribution(&scan->attribution, *table);
  if (share_count == 1) {
    scan_rest(filebase, record_count, page_aligned(scan->block_storage),
              count_for_table, &scan->attribution, progress, &result);
    if (result.error == 0) finish_attribution(&scan->attribution, table);
    return result;
  }
  // Each share counts into a copy of the prepared attribution: its buckets
  // name their tallies by offset, so a copy counts into its own.
  void* contexts[kMostShares] = {&scan->attribution};
  for (int i = 1; i < share_count; ++i) {
    Attribution& copy = scan->shares[static_cast<size_t>(i - 1)].attribution;
    copy = scan->attribution;
    contexts[i] = &copy;
  }
  scan_in_shares(filebase, record_count, scan, &share_count, count_for_table,
                 contexts, progress, &result);
  if (result.error != 0) return result;
  for (int i = 1; i < share_count; ++i) {
    const Attribution& copy =
        scan->shares[static_cast<size_t>(i - 1)].attribution;
    for (size_t t = 0; t < kMaxAreas; ++t) {
      add_counters(scan->attribution.tallies[t], copy.tallies[t]);
    }
  }
  finish_attribution(&scan->attribution, table);
  return result;
}

ScanResult scan_into_tallies(File* filebase, int64_t record_count,
                             CodeTallies* tallies, FilebaseScan* scan,
                             int share_count, const ScanProgress* progress) {
  ScanResult result{};
  if (share_count == 1 || tallies->count > kParallelCodes) {
    scan_rest(filebase, record_count, page_aligned(scan->block_storage),
              count_by_code, tallies, progress, &result);
    return result;
  }
  // Each share counts into counters of its own, by each code's order,
  // found through the index; the tallies are only read meanwhile.
  build_code_index(*tallies, &scan->code_index);
  CodeShare code_shares[kMostShares];
  void* contexts[kMostShares];
  for (int i = 0; i < share_count; ++i) {
    Tally* counts =
        i == 0 ? scan->code_counts.data()
               : scan->shares[static_cast<size_t>(i - 1)].code_counts.data();
    std::fill(counts, counts + tallies->count, Tally{});
    code_shares[i] = CodeShare{&scan->code_index, counts};
    contexts[i] = &code_shares[i];
  }
  scan_in_shares(filebase, record_count, scan, &share_count,
                 count_by_code_apart, contexts, progress, &result);
  if (result.error != 0) return result;
  for (size_t t = 0; t < tallies->count; ++t) {
    CodeTally& tally = code_tallies_used(tallies, t);
    for (int i = 0; i < share_count; ++i) {
      add_counters(tally, code_shares[i].counts[t]);
    }
  }
  return result;
}

}  // namespace

ScanResult scan_filebase(File* filebase, int64_t record_count,
                         const ScanInto& into, FilebaseScan* scan,
                         const ScanSharing& sharing,
                         const ScanProgress* progress) {
  if (progress != nullptr && progress->started != nullptr) {
    progress->started(record_count);
  }
  if (into.table != nullptr) {
    return scan_into_table(filebase, record_count, into.table, scan,
                           share_count_for(record_count, sharing), progress);
  }
  if (!into.every_code) {
    return scan_into_tallies(filebase, record_count, into.tallies, scan,
                             share_count_for(record_count, sharing), progress);
  }
  // Every code is taken as it comes, which one thread does.
  ScanResult result{};
  scan_rest(filebase, record_count, page_aligned(scan->block_storage),
            count_every_code, into.tallies, progress, &result);
  return result;
}

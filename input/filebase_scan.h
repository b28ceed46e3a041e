#ifndef FYLOX_INPUT_FILEBASE_SCAN_H_
#define FYLOX_INPUT_FILEBASE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/record_layout.h"
#include "platform/file.h"
#include "stats/area_table.h"
#include "stats/code_tallies.h"

/// The filebase holds one fixed-size record per file of the board, all
/// conferences together. The scan reads it once in file order and adds each
/// record's size, one file and its downloads to the first area-table entry
/// whose code is the record's area code; records of other areas change
/// nothing. The scan shows nothing itself: it tells the caller's progress
/// record where it is, every 100 records, and returns what happened.

/// How many whole records the filebase holds now; the reading position is
/// back at the start afterwards.
int64_t filebase_record_count(File* filebase);

/// Records are read a block at a time, about 128 KiB as a file copy reads,
/// which keeps the block in the processor's cache while it is counted.
constexpr size_t kScanBlockRecords = 231;
constexpr size_t kScanBlockSize = kScanBlockRecords * kFilebaseRecordSize;

/// What a scan counts into while it runs. Codes are found through buckets
/// indexed by a multiple of the packed code, four codes to a bucket,
/// compared at once; the counts gather in a tally per entry and reach the
/// table when the attribution finishes. A table whose codes no multiplier
/// tried spreads over the buckets (none seen on a real board) is searched
/// by the plain rule instead, entry by entry.
struct Attribution {
  struct alignas(32) Bucket {
    uint32_t keys[4];
    // Byte offsets of the lanes' tallies, then of the bucket's spare one.
    uint16_t tally_offsets[5];
  };
  struct Tally {
    int64_t bytes;
    int64_t files;
    int64_t downloads;
  };
  static constexpr size_t kBuckets = 512;
  // Tallies nothing reads: a record of no entry counts into one of them, so
  // that it takes the same steps as any other record.
  static constexpr size_t kSpareTallies = 16;

  std::array<Bucket, kBuckets> buckets;
  std::array<Tally, kMaxAreas + kSpareTallies> tallies;
  uint32_t multiplier;
  bool uses_buckets;
  const AreaTable* table;  // searched by the plain rule when not
};

/// A large filebase is read by several threads at once, each its own
/// contiguous share of the records measured before, with positioned reads
/// into a block of its own, counting into counters of its own, which are
/// added up in share order when all are done: the page cache serves several
/// readers several times faster than one. Records past the measured end
/// (appended meanwhile) are read after the shares, in order. A smaller
/// filebase, or one processor, reads it on one thread, as does a board-wide
/// scan of more codes than kParallelCodes. Two processors or more take all
/// kMostShares shares, not one a processor: on two virtual processors two
/// threads were measured reading no faster than one, eight in 0.6 of its
/// time; where the processors are real, the extra threads cost little more
/// than their blocks.
constexpr int kMostShares = 8;
constexpr int64_t kParallelScanRecords = 50000;
constexpr size_t kParallelCodes = 4096;
constexpr size_t kShareBlockRecords = 192;
constexpr size_t kShareBlockSize = kShareBlockRecords * kFilebaseRecordSize;

/// The working memory of one share but the first, which uses the scan's
/// own. Only what a scan uses is ever touched.
struct ScanShare {
  Attribution attribution;
  std::array<Attribution::Tally, kParallelCodes> code_counts;
  unsigned char block_storage[kShareBlockSize + 4096];
};

/// The scan's working memory: its attribution and one block of records,
/// kept page-aligned, as the kernel copies into an aligned buffer several
/// times faster; and the other shares'.
/// The board-wide scan on several threads looks a record's code up here
/// rather than in the tallies: the codes' keys and orders in 48 KiB that
/// stay in a processor's cache, where the tallies spread over 8 MiB.
constexpr int kCodeIndexBits = 13;  // twice kParallelCodes
struct CodeIndex {
  std::array<uint32_t, size_t{1} << kCodeIndexBits> keys;
  std::array<uint16_t, size_t{1} << kCodeIndexBits> orders;
};

struct FilebaseScan {
  Attribution attribution;
  unsigned char block_storage[kScanBlockSize + 4096];
  std::array<ScanShare, kMostShares - 1> shares;
  CodeIndex code_index;
  std::array<Attribution::Tally, kParallelCodes> code_counts;  // share 0's
};

/// When a scan reads in shares: a filebase of `parallel_from` records or
/// more, in `most_shares` shares, or with 0 kMostShares where there are
/// two processors or more. The program passes kScanSharing; tests pass
/// their own, to read small files in shares.
struct ScanSharing {
  int64_t parallel_from;
  int most_shares;
};
constexpr ScanSharing kScanSharing = {kParallelScanRecords, 0};

/// Where the scan is, for whoever shows it: its start, every hundredth
/// record (of `record_count` measured before), its end with the total read.
/// A function left null is not called.
struct ScanProgress {
  void (*started)(int64_t record_count);
  void (*advanced)(int64_t processed, int64_t record_count);
  void (*ended)(int64_t processed, int64_t record_count);
};

/// What a scan counts into: the entries of `table`, or else the tallies
/// of the codes `tallies` holds, or (`every_code`) of every code the
/// records carry, as far as the tallies have room; a record of a code
/// that found none is counted in their `records_not_held`.
struct ScanInto {
  AreaTable* table;
  CodeTallies* tallies;
  bool every_code;
};

/// What a scan found: the error of a read that failed (not merely ended),
/// or 0, and how many records it read.
struct ScanResult {
  int error;
  int64_t records;
};

/// Reads `filebase` from its current position to its end as it is while
/// being read, so records appended meanwhile are counted too; a trailing
/// part of a record is ignored. `record_count`, the number of records
/// measured before, serves the progress and the shares. After a failed
/// read the counters are not the filebase's totals, and no report may show
/// them: a table's are then left as they were.
ScanResult scan_filebase(File* filebase, int64_t record_count,
                         const ScanInto& into, FilebaseScan* scan,
                         const ScanSharing& sharing = kScanSharing,
                         const ScanProgress* progress = nullptr);

/// The scan's inner step, open for the benchmarks and tests. Between
/// `prepare_attribution` (which reads the table's codes, trying up to
/// `multiplier_tries` multipliers for the buckets) and
/// `finish_attribution` (which adds the counts to the table's entries),
/// `attribute_records` counts each of `count` consecutive records.
constexpr int kMultiplierTries = 64;
void prepare_attribution(Attribution* attribution, const AreaTable& table,
                         int multiplier_tries = kMultiplierTries);
void attribute_records(Attribution* attribution, const unsigned char* records,
                       size_t count);
void finish_attribution(Attribution* attribution, AreaTable* table);

#endif  // FYLOX_INPUT_FILEBASE_SCAN_H_

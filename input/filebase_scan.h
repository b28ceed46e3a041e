#ifndef FYLOX_INPUT_FILEBASE_SCAN_H_
#define FYLOX_INPUT_FILEBASE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/input_files.h"
#include "input/record_layout.h"
#include "platform/file.h"
#include "stats/area_table.h"
#include "stats/code_tallies.h"

/// The filebase holds one fixed-size record per file of the board, all
/// conferences together. The scan reads it once in file order and adds each
/// record's size, one file and its downloads to the first area-table entry
/// whose code is the record's area code; records of other areas change
/// nothing. A progress line on the console is rewritten every 100 records.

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
  // For tests, which need shares on small files: 0 for kParallelScanRecords
  // and for kMostShares shares (one on one processor).
  int64_t parallel_from;
  int share_limit;
};

/// Reads the filebase of `files` from its current position to its end as
/// it is while being read, so records appended meanwhile are counted too;
/// a trailing part of a record is ignored. Counts into `table`.
/// `record_count`, the number of records measured before, only serves the
/// progress line. A read that fails (not merely ends) is reported and gives
/// 1, the table's counters then left as they were; otherwise 0.
int scan_filebase(RunFiles* files, int64_t record_count, AreaTable* table,
                  FilebaseScan* scan);

/// The board-wide scan: one pass that counts for every conference at once
/// (see stats/code_tallies.h).
///
/// Adds a tally for each code of `table`; false, with none added, when they
/// might not all fit.
bool code_tallies_add_table(CodeTallies* tallies, const AreaTable& table);

/// Scans as scan_filebase does, with the same console texts and failures,
/// counting each record into the tally of its code, if any.
int scan_filebase_by_code(RunFiles* files, int64_t record_count,
                          CodeTallies* tallies, FilebaseScan* scan);

/// Adds each code's counters to the first entry of `table` with that code,
/// as scan_filebase would count them for conference `conference_number`'s
/// table alone. Each conference's table is handed its counters once.
void code_tallies_hand_out(CodeTallies* tallies, int16_t conference_number,
                           AreaTable* table);

/// For the check: a tally for every distinct code the filebase's records
/// carry, as far as the tallies hold (the rest are not counted), with the
/// scan's console texts. 1 after a failed read, which is reported.
int tally_every_code(RunFiles* files, CodeTallies* tallies, FilebaseScan* scan);

/// Marks the tallies of `table`'s codes as a conference's (mark 2).
void code_tallies_claim(CodeTallies* tallies, const AreaTable& table);

/// The code `key` stands for, blank-filled to four characters; false for a
/// key that no entry can have (a record code of five or more characters,
/// whose first character the key no longer holds).
bool code_of_key(uint32_t key, char (&code)[kAreaCodeLength + 1]);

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

#ifndef FYLOX_INPUT_FILEBASE_SCAN_H_
#define FYLOX_INPUT_FILEBASE_SCAN_H_

#include <cstddef>
#include <cstdint>

/// The filebase holds one fixed-size record per file of the board, all
/// conferences together. The scan reads it once in file order and adds each
/// record's size, one file and its downloads to the first area-table entry
/// whose code is the record's area code; records of other areas change
/// nothing. A progress line on the console is rewritten every 100 records.

/// Reads the filebase from its current position to its end as it is while
/// being read, so records appended meanwhile are counted too; a trailing
/// part of a record is ignored. `record_count`, the number of records
/// measured before, only serves the progress line.
void scan_filebase(int64_t record_count);

/// The scan's inner step, open for the benchmarks and tests. Between
/// `prepare_attribution` (which reads the area table's codes) and
/// `finish_attribution`, `attribute_records` counts each of `count`
/// consecutive records (kFilebaseRecordSize bytes each) for the first entry
/// of the area table whose code is the record's area code, if any; the
/// counts reach the entries when the attribution finishes.
///
/// The entries are found through buckets of codes compared four at once;
/// a table whose codes cannot be spread over the buckets uses a probing
/// index instead, which tests may also ask for.
enum class AttributionIndex { kBuckets, kProbe };
void prepare_attribution(
    AttributionIndex preferred = AttributionIndex::kBuckets);
AttributionIndex attribution_index();
void attribute_records(const unsigned char* records, size_t count);
void finish_attribution();

#endif  // FYLOX_INPUT_FILEBASE_SCAN_H_

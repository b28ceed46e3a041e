#ifndef FYLOX_STATS_AREA_TABLE_H_
#define FYLOX_STATS_AREA_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>

/// The file areas of one conference, with their titles and counters, and
/// the conference totals summed from them. The conference record fills the
/// codes, the areas file the titles, the filebase scan the counters; the
/// reports read them. Every operation takes the table it works on, so a
/// process can hold the tables of many conferences at once.
///
/// Counters are 64-bit: a conference of a few thousand large files passes
/// the 2 GiB that a 32-bit sum would hold.

constexpr size_t kAreaCodeLength = 4;
constexpr size_t kAreaTitleLength = 35;
constexpr size_t kMaxAreas = 300;  // one per slot of a conference record

/// An area code as every table holds it: four characters, a shorter code
/// blank-filled, then a NUL.
struct AreaCode {
  char text[kAreaCodeLength + 1];
};

/// The first four characters of `code` (`length` bytes, up to a NUL among
/// them), blanks filling a shorter one.
AreaCode pad_area_code(const char* code, size_t length);

struct AreaEntry {
  char code[kAreaCodeLength + 1];    // always 4 characters, blank-filled
  char title[kAreaTitleLength + 1];  // empty: the area is not listed
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

/// Rows in slot order; index + 1 is the area's number in the reports.
/// Zero-filled is empty.
struct AreaTable {
  std::array<AreaEntry, kMaxAreas> entries;
  size_t count;
};

struct ConferenceTotals {
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

/// Appends an entry with `code` padded as pad_area_code pads it, an empty
/// title and zero counters. False when the table is full.
bool area_table_append(AreaTable* table, const char* code, size_t length);

/// The index of the first entry at `from` or after whose code is exactly
/// `code` (four characters without a NUL), or -1.
int area_table_find_exact(const AreaTable& table, const char* code,
                          size_t from = 0);

/// Gives `title` (`length` bytes, cut to 35) to every entry whose code is
/// exactly `code`.
void area_table_set_titles(AreaTable* table, const char* code,
                           const char* title, size_t length);

/// The index of the first entry whose code agrees with `code` in its first
/// five bytes, a NUL in both ending the comparison early; -1 when none does.
/// This is the rule by which a filebase record counts for an entry, written
/// as it reads; the scan reaches the same entries through an index, and its
/// tests and fuzzer hold it to this.
int area_table_find_first(const AreaTable& table, const char* code);

inline bool area_is_titled(const AreaEntry& entry) {
  return entry.title[0] != '\0';
}

/// How many of `table`'s entries are titled, and so listed in its reports.
size_t area_table_titled(const AreaTable& table);

/// The codes of `table`'s untitled entries, each once, in slot order.
struct UntitledCodes {
  std::array<AreaCode, kMaxAreas> codes;
  size_t count;
};
UntitledCodes untitled_codes(const AreaTable& table);

/// The sums of the titled entries' counters.
ConferenceTotals sum_totals(const AreaTable& table);

#endif  // FYLOX_STATS_AREA_TABLE_H_

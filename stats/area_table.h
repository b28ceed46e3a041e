#ifndef FYLOX_STATS_AREA_TABLE_H_
#define FYLOX_STATS_AREA_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>

/// The file areas of the conference being listed, with their titles and
/// counters, and the conference totals summed from them. The conference
/// record fills the codes, the areas file the titles, the filebase scan the
/// counters; the reports read them.
///
/// Counters are 64-bit: a conference of a few thousand large files passes
/// the 2 GiB that a 32-bit sum would hold.

constexpr size_t kAreaCodeLength = 4;
constexpr size_t kAreaTitleLength = 35;
constexpr size_t kMaxAreas = 300;  // one per slot of a conference record

struct AreaEntry {
  char code[kAreaCodeLength + 1];    // always 4 characters, blank-filled
  char title[kAreaTitleLength + 1];  // empty: the area is not listed
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

/// Rows in slot order; index + 1 is the area's number in the reports.
struct AreaTable {
  std::array<AreaEntry, kMaxAreas> entries;
  size_t count;
};

struct ConferenceTotals {
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

/// The one table and the one set of totals of a run; zero-filled at start.
extern AreaTable g_area_table;
extern ConferenceTotals g_totals;

/// Empties the table and zeroes the totals, as at the start of a run.
void area_table_reset();

/// Appends an entry with the first four characters of `code` (`length`
/// bytes, up to a NUL among them), blanks filling a shorter one, so that
/// every code is four characters without a NUL, an empty title and zero
/// counters. False when the table is full.
bool area_table_append(const char* code, size_t length);

/// Gives `title` (`length` bytes, cut to 35) to every entry whose code is
/// exactly `code`, a text of four characters without a NUL.
void area_table_set_titles(const char* code, const char* title, size_t length);

/// The first entry whose code agrees with `code` in its first five bytes,
/// a NUL in both ending the comparison early; null when none does. This is
/// the rule by which a filebase record counts for an entry, written as it
/// reads; the scan reaches the same entries through an index, and its
/// tests and fuzzer hold it to this.
AreaEntry* area_table_find_first(const char* code);

inline bool area_is_titled(const AreaEntry& entry) {
  return entry.title[0] != '\0';
}

/// Adds the counters of the titled entries into `g_totals`.
void sum_totals();

/// The console's totals line: megabytes (10^6 bytes, truncated), files and
/// downloads of the conference.
void show_totals(int16_t conference_number);

#endif  // FYLOX_STATS_AREA_TABLE_H_

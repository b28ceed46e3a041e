#ifndef FYLOX_TESTS_AREA_ROWS_H_
#define FYLOX_TESTS_AREA_ROWS_H_

#include <cstdint>

#include "stats/area_table.h"

/// Appends an entry to `table` as the stages would leave it: `code` as the
/// conference record gives it, `title` from the areas file (empty: not
/// listed), and the scan's counters, in the entry's own field order.
AreaEntry& add_area(AreaTable* table, const char* code, const char* title,
                    int64_t bytes, int64_t files, int64_t downloads);

#endif  // FYLOX_TESTS_AREA_ROWS_H_

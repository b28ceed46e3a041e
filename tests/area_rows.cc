/*
 * Appends a row through area_table_append, which pads the code, and then fills in that last row
 * directly.
 */
#include "tests/area_rows.h"

#include <cstdio>
#include <cstring>

#include "gtest/gtest.h"

AreaEntry& add_area(AreaTable* table, const char* code, const char* title,
                    int64_t bytes, int64_t files, int64_t downloads) {
  EXPECT_TRUE(area_table_append(table, code, std::strlen(code)));
  AreaEntry& entry = table->entries[table->count - 1];
  // A title over 35 characters is cut to fit.
  std::snprintf(entry.title, sizeof entry.title, "%s", title);
  entry.bytes = bytes;
  entry.files = files;
  entry.downloads = downloads;
  return entry;
}

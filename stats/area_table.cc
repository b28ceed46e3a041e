#include "stats/area_table.h"

#include <cinttypes>
#include <cstring>

#include "app/console.h"

AreaTable g_area_table;
ConferenceTotals g_totals;

void area_table_reset() {
  g_area_table = AreaTable{};
  g_totals = ConferenceTotals{};
}

bool area_table_append(const char* code, size_t length) {
  if (g_area_table.count == kMaxAreas) return false;
  AreaEntry& entry = g_area_table.entries[g_area_table.count++];
  entry = AreaEntry{};
  if (length > kAreaCodeLength) length = kAreaCodeLength;
  const void* nul = std::memchr(code, '\0', length);
  if (nul != nullptr) {
    length = static_cast<size_t>(static_cast<const char*>(nul) - code);
  }
  std::memcpy(entry.code, code, length);
  std::memset(entry.code + length, ' ', kAreaCodeLength - length);
  entry.code[kAreaCodeLength] = '\0';
  return true;
}

void area_table_set_titles(const char* code, const char* title, size_t length) {
  if (length > kAreaTitleLength) length = kAreaTitleLength;
  for (size_t i = 0; i < g_area_table.count; ++i) {
    AreaEntry& entry = g_area_table.entries[i];
    // Both codes are four characters without a NUL (the areas file's are
    // blank-filled the same way), so comparing the four bytes compares the
    // whole texts, and costs one instruction rather than a call.
    if (std::memcmp(entry.code, code, kAreaCodeLength) != 0) continue;
    std::memcpy(entry.title, title, length);
    entry.title[length] = '\0';
  }
}

AreaEntry* area_table_find_first(const char* code) {
  for (size_t i = 0; i < g_area_table.count; ++i) {
    AreaEntry& entry = g_area_table.entries[i];
    if (std::strncmp(entry.code, code, kAreaCodeLength + 1) == 0) return &entry;
  }
  return nullptr;
}

void sum_totals() {
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const AreaEntry& entry = g_area_table.entries[i];
    if (!area_is_titled(entry)) continue;
    g_totals.downloads += entry.downloads;
    g_totals.bytes += entry.bytes;
    g_totals.files += entry.files;
  }
}

void show_totals(int16_t conference_number) {
  console_set_foreground(kBrown);
  console_print("# Total %" PRId64 " MB, %" PRId64 " files and %" PRId64
                " DLs found in conference #%d\n\r",
                g_totals.bytes / 1000000, g_totals.files, g_totals.downloads,
                conference_number);
}

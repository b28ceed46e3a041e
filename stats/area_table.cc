/*
 * Fills a conference's table and answers the questions the reports ask of it. Appending pads each
 * code to four characters, and the exact search relies on that when it compares four raw bytes. A
 * title decides whether an entry counts, so titles have to be set before totals or untitled codes
 * are taken.
 */
#include "stats/area_table.h"

#include <cstring>

AreaCode pad_area_code(const char* code, size_t length) {
  AreaCode padded{};
  if (length > kAreaCodeLength) length = kAreaCodeLength;
  // The length is already cut to four, so at most four bytes are read. A NUL among them ends the
  // code: A, B, NUL, X becomes AB and two blanks.
  const void* nul = std::memchr(code, '\0', length);
  if (nul != nullptr) {
    length = static_cast<size_t>(static_cast<const char*>(nul) - code);
  }
  std::memcpy(padded.text, code, length);
  std::memset(padded.text + length, ' ', kAreaCodeLength - length);
  padded.text[kAreaCodeLength] = '\0';
  return padded;
}

bool area_table_append(AreaTable* table, const char* code, size_t length) {
  if (table->count == kMaxAreas) return false;
  AreaEntry& entry = table->entries[table->count++];
  // Clears whatever the slot held before, so the title is empty and the counters start from zero.
  entry = AreaEntry{};
  std::memcpy(entry.code, pad_area_code(code, length).text, sizeof entry.code);
  return true;
}

int area_table_find_exact(const AreaTable& table, const char* code,
                          size_t from) {
  for (size_t i = from; i < table.count; ++i) {
    // Both codes are four characters without a NUL, so comparing the four
    // bytes compares the whole texts.
    if (std::memcmp(table.entries[i].code, code, kAreaCodeLength) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void area_table_set_titles(AreaTable* table, const char* code,
                           const char* title, size_t length) {
  if (length > kAreaTitleLength) length = kAreaTitleLength;
  // Each search resumes one past the last match, so repeated codes all get the title; starting at
  // the count simply gives -1.
  for (int i = area_table_find_exact(*table, code); i >= 0;
       i = area_table_find_exact(*table, code, static_cast<size_t>(i) + 1)) {
    AreaEntry& entry = table->entries[static_cast<size_t>(i)];
    std::memcpy(entry.title, title, length);
    entry.title[length] = '\0';
  }
}

int area_table_find_first(const AreaTable& table, const char* code) {
  for (size_t i = 0; i < table.count; ++i) {
    // The fifth byte compared is the entry's NUL, so GAMES does not match GAME. An unpadded AB
    // fails as well, its NUL meeting a blank.
    if (std::strncmp(table.entries[i].code, code, kAreaCodeLength + 1) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

ConferenceTotals sum_totals(const AreaTable& table) {
  ConferenceTotals totals{};
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry)) continue;
    totals.downloads += entry.downloads;
    totals.bytes += entry.bytes;
    totals.files += entry.files;
  }
  return totals;
}

size_t area_table_titled(const AreaTable& table) {
  size_t titled = 0;
  for (size_t i = 0; i < table.count; ++i) {
    if (area_is_titled(table.entries[i])) ++titled;
  }
  return titled;
}

UntitledCodes untitled_codes(const AreaTable& table) {
  UntitledCodes found{};
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    // The search from slot 0 returns the first entry with this code, so a later duplicate fails
    // the index test and is skipped.
    if (area_is_titled(entry) ||
        area_table_find_exact(table, entry.code) != static_cast<int>(i)) {
      continue;
    }
    found.codes[found.count++] = pad_area_code(entry.code, kAreaCodeLength);
  }
  return found;
}

#include "input/area_titles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "stats/area_table.h"

namespace {

constexpr size_t kTitleStart = 5;  // after the code and one ignored byte

}  // namespace

AreaLine split_area_line(const char* line, size_t length) {
  AreaLine split{};
  // A NUL among the first four bytes stays in the code, which then matches
  // no entry; only a short line is blank-filled.
  const size_t code_length =
      length < kAreaCodeLength ? length : kAreaCodeLength;
  std::memcpy(split.code, line, code_length);
  std::memset(split.code + code_length, ' ', kAreaCodeLength - code_length);
  split.code[kAreaCodeLength] = '\0';
  // The line end is the one character the title leaves out; a last line
  // without one keeps every character of its title.
  const size_t text =
      length > 0 && line[length - 1] == '\n' ? length - 1 : length;
  split.title = line + (length > kTitleStart ? kTitleStart : length);
  split.title_length = text > kTitleStart ? text - kTitleStart : 0;
  return split;
}

namespace {

// One of 256 bits for an area code's four bytes: a line whose code's bit
// no entry of the table has names none of its codes. The board reads the
// whole areas file for each conference it lists, most lines of other
// conferences' codes, which this passes over without splitting them.
struct CodeBits {
  uint64_t words[4];
};

unsigned code_bit(const char* code) {
  uint32_t key = 0;
  std::memcpy(&key, code, sizeof key);
  return (key * 0x9E3779B1u) >> 24;
}

bool has_bit(const CodeBits& bits, unsigned bit) {
  return (bits.words[bit >> 6] >> (bit & 63) & 1) != 0;
}

}  // namespace

int read_area_titles(RunFiles* files, AreaTable* table) {
  static_assert(kAreaCodeLength == sizeof(uint32_t), "a code is a key");
  CodeBits codes{};
  for (size_t i = 0; i < table->count; ++i) {
    const unsigned bit = code_bit(table->entries[i].code);
    codes.words[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  DosText* areas = &files->areas;
  dos_text_rewind(areas);
  char line[kAreasLineSize];
  while (dos_text_read_line(areas, line, sizeof line)) {
    // The code as split_area_line takes it: a line shorter than a code
    // (its text ends at a NUL) is blank-filled.
    char code[kAreaCodeLength];
    std::memset(code, ' ', sizeof code);
    for (size_t i = 0; i < kAreaCodeLength && line[i] != '\0'; ++i) {
      code[i] = line[i];
    }
    if (!has_bit(codes, code_bit(code))) continue;
    const AreaLine split = split_area_line(line, std::strlen(line));
    area_table_set_titles(table, split.code, split.title, split.title_length);
  }
  return areas->file.error;
}

namespace {

uint32_t code_key_of(const char* code) {
  uint32_t key = 0;
  std::memcpy(&key, code, sizeof key);
  return key;
}

bool before(const AreaTitleTable::Title& a, const AreaTitleTable::Title& b) {
  return a.key != b.key ? a.key < b.key : a.line < b.line;
}

// Sorts the titles and keeps each code's last; how many are left.
size_t keep_last_titles(AreaTitleTable* titles) {
  auto* begin = titles->titles.data();
  std::sort(begin, begin + titles->count, before);
  size_t kept = 0;
  for (size_t i = 0; i < titles->count; ++i) {
    if (i + 1 < titles->count && begin[i + 1].key == begin[i].key) continue;
    begin[kept++] = begin[i];
  }
  return kept;
}

}  // namespace

int read_area_title_table(RunFiles* files, AreaTitleTable* titles) {
  titles->count = 0;
  titles->complete = true;
  DosText* areas = &files->areas;
  dos_text_rewind(areas);
  char line[kAreasLineSize];
  uint32_t number = 0;
  while (dos_text_read_line(areas, line, sizeof line)) {
    const AreaLine split = split_area_line(line, std::strlen(line));
    ++number;
    // A code with a NUL in it is no entry's: entries are blank-filled.
    if (std::memchr(split.code, '\0', kAreaCodeLength) != nullptr) continue;
    if (!titles->complete) continue;
    if (titles->count == AreaTitleTable::kMost) {
      titles->count = keep_last_titles(titles);
      if (titles->count == AreaTitleTable::kMost) {
        titles->complete = false;
        continue;
      }
    }
    AreaTitleTable::Title& title = titles->titles[titles->count++];
    title.key = code_key_of(split.code);
    title.line = number;
    const size_t length = split.title_length < kAreaTitleLength
                              ? split.title_length
                              : kAreaTitleLength;
    std::memcpy(title.title, split.title, length);
    title.length = static_cast<uint8_t>(length);
  }
  if (titles->complete) titles->count = keep_last_titles(titles);
  return areas->file.error;
}

void title_areas(const AreaTitleTable& titles, AreaTable* table) {
  const auto* begin = titles.titles.data();
  const auto* end = begin + titles.count;
  for (size_t i = 0; i < table->count; ++i) {
    AreaEntry& entry = table->entries[i];
    const uint32_t key = code_key_of(entry.code);
    const auto* found =
        std::lower_bound(begin, end, key,
                         [](const AreaTitleTable::Title& title,
                            uint32_t wanted) { return title.key < wanted; });
    if (found == end || found->key != key) continue;
    std::memcpy(entry.title, found->title, found->length);
    entry.title[found->length] = '\0';
  }
}

/*
 * Builds single records in a buffer the caller supplies: each function floods the whole record
 * with the filler, then overwrites its fields, so bytes outside them keep the filler.
 */
#include "tools/board_records.h"

#include <cstring>

#include "input/record_layout.h"

namespace {

// Copies `text` and a NUL to `at`, stopping at `end`.
void put_text(char* at, const char* end, std::string_view text) {
  for (char c : text) {
    if (at == end) return;
    *at++ = c;
  }
  // Text that reaches `end` is cut there and gets no NUL.
  if (at != end) *at = '\0';
}

}  // namespace

void put_conference_record(char* record, std::string_view name,
                           const std::string_view* slots, size_t count,
                           char filler) {
  char* const end = record + kConferenceRecordSize;
  std::memset(record, filler, kConferenceRecordSize);
  // Only the record's end bounds the name, so the slots must follow: they overwrite any part of it
  // that runs into them.
  put_text(record + kConferenceNameOffset, end, name);
  for (size_t i = 0; i < count && i < kAreaSlotCount; ++i) {
    char* slot = record + kAreaSlotsOffset + i * kAreaSlotSize;
    std::memset(slot, '\0', kAreaSlotSize);
    std::memcpy(
        slot, slots[i].data(),
        slots[i].size() < kAreaSlotSize ? slots[i].size() : kAreaSlotSize);
  }
}

void put_filebase_record(char* record, uint32_t size, uint16_t downloads,
                         std::string_view code, char filler) {
  std::memset(record, filler, kFilebaseRecordSize);
  for (int i = 0; i < 4; ++i) {
    // Low byte first on any host: 0x00012345 is stored as 45 23 01 00.
    record[kFileSizeOffset + i] = static_cast<char>(size >> (8 * i));
  }
  record[kDownloadCountOffset] = static_cast<char>(downloads);
  record[kDownloadCountOffset + 1] = static_cast<char>(downloads >> 8);
  put_text(record + kFileAreaCodeOffset, record + kFilebaseRecordSize, code);
}

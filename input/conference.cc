/*
 * Loads one fixed-size conference record and turns its slot list into area table entries.
 * read_conference clears both outputs, reads at the number times the record size, and appends an
 * entry for each slot before the first empty one. conference_is_listed then judges the table that
 * this left.
 */
#include "input/conference.h"

#include <cstring>

namespace {

// The search stops at `limit` because a full slot holds no NUL and the next slot follows directly.
size_t text_length(const char* text, size_t limit) {
  const void* nul = std::memchr(text, '\0', limit);
  return nul != nullptr
             ? static_cast<size_t>(static_cast<const char*>(nul) - text)
             : limit;
}

}  // namespace

int64_t conference_record_count(File* conference_data) {
  const int64_t size = file_size(conference_data);
  // Rounds up: two full records and one byte more count as 3.
  return (size + static_cast<int64_t>(kConferenceRecordSize) - 1) /
         static_cast<int64_t>(kConferenceRecordSize);
}

const char* conference_name(const ConferenceRecord& record) {
  return record.bytes.data() + kConferenceNameOffset;
}

std::string_view conference_slot(const ConferenceRecord& record, size_t slot) {
  const char* text =
      record.bytes.data() + kAreaSlotsOffset + slot * kAreaSlotSize;
  return std::string_view(text, text_length(text, kAreaSlotSize));
}

size_t conference_slot_count(const ConferenceRecord& record) {
  size_t count = 0;
  while (count < kAreaSlotCount && !conference_slot(record, count).empty()) {
    ++count;
  }
  return count;
}

ConferenceRead read_conference(File* conference_data, int16_t conference_number,
                               ConferenceRecord* record, AreaTable* table) {
  const int64_t offset =
      static_cast<int64_t>(conference_number) * kConferenceRecordSize;
  // Clearing first leaves NULs wherever a short read stops, and in the extra last byte, which the
  // read doesn't reach.
  record->bytes.fill('\0');
  table->count = 0;
  file_seek(conference_data, offset);
  file_read(conference_data, record->bytes.data(), kConferenceRecordSize);
  ConferenceRead read{conference_data->error, false, 0};
  if (read.error != 0) return read;
  read.record_count = conference_record_count(conference_data);
  read.has_record =
      conference_number >= 0 && conference_number < read.record_count;
  // A number past the records reads as an empty record; it lists no areas,
  // so that no rule can mistake it for a conference.
  if (!read.has_record) return read;
  const size_t count = conference_slot_count(*record);
  for (size_t slot = 0; slot < count; ++slot) {
    const std::string_view text = conference_slot(*record, slot);
    area_table_append(table, text.data(), text.size());
  }
  return read;
}

// Counts entries, not distinct codes: slots A and A make two.
bool conference_is_listed(const AreaTable& table) { return table.count >= 2; }

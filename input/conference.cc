#include "input/conference.h"

#include <cstring>

#include "console/messages.h"

namespace {

size_t text_length(const char* text, size_t limit) {
  const void* nul = std::memchr(text, '\0', limit);
  return nul != nullptr
             ? static_cast<size_t>(static_cast<const char*>(nul) - text)
             : limit;
}

}  // namespace

int64_t conference_record_count(File* conference_data) {
  const int64_t size = file_size(conference_data);
  return (size + static_cast<int64_t>(kConferenceRecordSize) - 1) /
         static_cast<int64_t>(kConferenceRecordSize);
}

bool read_conference_record(File* conference_data, int16_t conference_number,
                            ConferenceRecord* record) {
  const int64_t offset =
      static_cast<int64_t>(conference_number) * kConferenceRecordSize;
  record->bytes.fill('\0');
  file_seek(conference_data, offset);
  file_read(conference_data, record->bytes.data(), kConferenceRecordSize);
  return conference_data->error == 0;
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

void append_conference_areas(const ConferenceRecord& record, AreaTable* table) {
  const size_t count = conference_slot_count(record);
  for (size_t slot = 0; slot < count; ++slot) {
    const std::string_view text = conference_slot(record, slot);
    area_table_append(table, text.data(), text.size());
  }
}

int load_conference(RunFiles* files, int16_t conference_number,
                    ConferenceRecord* record, AreaTable* table) {
  if (!read_conference_record(&files->conference_data, conference_number,
                              record)) {
    report_conference_data_read_error(*files, files->conference_data.error);
    return 1;
  }
  show_processing_conference(conference_number, conference_name(*record));
  // A number past the records would read as an empty one, which only says
  // "too few areas"; the sysop has mistyped the number or the file.
  const int64_t count = conference_record_count(&files->conference_data);
  if (conference_number < 0 || conference_number >= count) {
    show_no_record(conference_number, count);
    return 1;
  }
  append_conference_areas(*record, table);
  if (table->count < 2) {
    show_too_few_areas();
    return 1;
  }
  return 0;
}

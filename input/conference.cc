#include "input/conference.h"

#include <array>
#include <cstring>

#include "app/console.h"
#include "input/input_files.h"
#include "input/record_layout.h"
#include "platform/standard_output.h"
#include "stats/area_table.h"

namespace {

// One record per process. It is zero before the read, so bytes past the
// file's end read as NUL and a short last record ends its name and list
// there; the extra byte after the record ends a name that fills it.
std::array<char, kConferenceRecordSize + 1> g_record;

size_t text_length(const char* text, size_t limit) {
  const void* nul = std::memchr(text, '\0', limit);
  return nul != nullptr
             ? static_cast<size_t>(static_cast<const char*>(nul) - text)
             : limit;
}

}  // namespace

void read_conference_record(int16_t conference_number) {
  const int64_t offset =
      static_cast<int64_t>(conference_number) * kConferenceRecordSize;
  g_record.fill('\0');
  file_seek(&g_run_files.conference_data, offset);
  file_read(&g_run_files.conference_data, g_record.data(),
            kConferenceRecordSize);
}

const char* conference_name() {
  return g_record.data() + kConferenceNameOffset;
}

std::string_view conference_slot(size_t slot) {
  const char* text = g_record.data() + kAreaSlotsOffset + slot * kAreaSlotSize;
  return std::string_view(text, text_length(text, kAreaSlotSize));
}

size_t conference_slot_count() {
  size_t count = 0;
  while (count < kAreaSlotCount && !conference_slot(count).empty()) ++count;
  return count;
}

void append_conference_areas() {
  const size_t count = conference_slot_count();
  for (size_t slot = 0; slot < count; ++slot) {
    const std::string_view text = conference_slot(slot);
    area_table_append(text.data(), text.size());
  }
}

int load_conference(int16_t conference_number) {
  read_conference_record(conference_number);
  console_set_foreground(kMagenta);
  console_print("%% Processing conference %d - %s\n\r", conference_number,
                conference_name());
  append_conference_areas();
  if (g_area_table.count < 2) {
    standard_output_write("! Too few areas!\n");
    return 1;
  }
  return 0;
}

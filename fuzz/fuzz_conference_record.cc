// The conference record: the name, the codes of the area table, whether it
// has a record and is listed, against the plain rules; the reader shows
// nothing. The first two bytes are the
// conference number; the rest is the conference data file.

#include "fuzz/fuzz_support.h"
#include "input/conference.h"
#include "input/input_files.h"
#include "input/record_layout.h"
#include "platform/testing/file-memory.h"
#include "stats/area_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  RunFiles files{};
  ConferenceRecord record_read{};
  AreaTable table{};
  size_t at = 0;
  const auto number = static_cast<int16_t>(fuzz_take(data, size, &at, 2));
  const std::string file =
      size > 2 ? std::string(reinterpret_cast<const char*>(data) + 2, size - 2)
               : "";
  memory_file_put("/b/CONF", file);
  FUZZ_CHECK(file_open_read(&files.conference_data, "/b/CONF"));

  const ConferenceRead read =
      read_conference(&files.conference_data, number, &record_read, &table);

  std::string record(kConferenceRecordSize, '\0');
  const int64_t offset = static_cast<int64_t>(number) * kConferenceRecordSize;
  if (offset >= 0 && static_cast<size_t>(offset) < file.size()) {
    const std::string part =
        file.substr(static_cast<size_t>(offset), kConferenceRecordSize);
    record.replace(0, part.size(), part);
  }
  const std::string name = c_text(record.substr(kConferenceNameOffset));
  std::vector<std::string> codes;
  for (size_t slot = 0; slot < kAreaSlotCount; ++slot) {
    const std::string text = c_text(
        record.substr(kAreaSlotsOffset + slot * kAreaSlotSize, kAreaSlotSize));
    if (text.empty()) break;
    std::string code = text.substr(0, 4);
    while (code.size() < 4) code += ' ';
    codes.push_back(code);
  }

  // The reader shows nothing; a number without a record says so, and
  // lists nothing.
  FUZZ_CHECK(fuzz_console_text().empty() && g_standard_output.empty());
  FUZZ_CHECK(read.error == 0);
  FUZZ_CHECK(std::string(conference_name(record_read)) == name);
  const int64_t records = static_cast<int64_t>(
      (file.size() + kConferenceRecordSize - 1) / kConferenceRecordSize);
  FUZZ_CHECK(read.record_count == records);
  if (number < 0 || number >= records) {
    FUZZ_CHECK(!read.has_record && table.count == 0);
    file_close(&files.conference_data);
    return 0;
  }
  FUZZ_CHECK(read.has_record);
  FUZZ_CHECK(table.count == codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    FUZZ_CHECK(std::string(table.entries[i].code) == codes[i]);
  }
  FUZZ_CHECK(conference_is_listed(table) == (codes.size() >= 2));
  file_close(&files.conference_data);
  return 0;
}

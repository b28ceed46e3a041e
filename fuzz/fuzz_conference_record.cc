// The conference record: the name shown, the codes of the area table and
// the outcome, against the plain rules. The first two bytes are the
// conference number; the rest is the conference data file.

#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "input/conference.h"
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

  const int status = load_conference(&files, number, &record_read, &table);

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

  char number_text[16];
  std::snprintf(number_text, sizeof number_text, "%d", number);
  const std::string shown = "% Processing conference " +
                            std::string(number_text) + " - " + name + "\n\r";
  // A number without a record says so, and lists nothing.
  const int64_t records = static_cast<int64_t>(
      (file.size() + kConferenceRecordSize - 1) / kConferenceRecordSize);
  if (number < 0 || number >= records) {
    FUZZ_CHECK(status == 1 && table.count == 0 && g_standard_output.empty());
    FUZZ_CHECK(fuzz_console_text().rfind(shown + "! Conference ", 0) == 0);
    file_close(&files.conference_data);
    return 0;
  }
  FUZZ_CHECK(fuzz_console_text() == shown);
  FUZZ_CHECK(table.count == codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    FUZZ_CHECK(std::string(table.entries[i].code) == codes[i]);
  }
  FUZZ_CHECK(status == (codes.size() < 2 ? 1 : 0));
  FUZZ_CHECK(g_standard_output ==
             (codes.size() < 2 ? "! Too few areas!\n" : ""));
  file_close(&files.conference_data);
  return 0;
}

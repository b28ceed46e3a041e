// The areas file: every entry's title against the plain rules. The first 16
// bytes give four entry codes; the rest is the areas file.

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "input/area_titles.h"
#include "input/dos_text.h"
#include "platform/testing/file-memory.h"
#include "stats/area_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reset();
  AreaTable table{};
  RunFiles files{};
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<std::string> codes;
  for (size_t i = 0; i < 4; ++i) {
    std::string code =
        i * 4 < size
            ? std::string(bytes + i * 4, std::min<size_t>(4, size - i * 4))
            : std::string();
    code = c_text(code);
    if (code.empty()) code = "GAME";
    while (code.size() < 4) code += ' ';
    codes.push_back(code);
    area_table_append(&table, code.data(), code.size());
  }
  const std::string areas = size > 16 ? std::string(bytes + 16, size - 16) : "";
  memory_file_put("/b/fylox.ARE", areas);
  FUZZ_CHECK(dos_text_open(&files.areas, "/b/fylox.ARE"));

  read_area_titles(&files, &table);

  std::vector<std::string> titles(codes.size());
  for (const std::string& raw : dos_lines(areas, kAreasLineSize)) {
    // A NUL ends the text; of the text only a line end is left out.
    std::string line = c_text(raw);
    std::string code = line.substr(0, 4);
    while (code.size() < 4) code += ' ';
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const long n = std::min<long>(static_cast<long>(line.size()) - 5, 35);
    for (size_t e = 0; e < codes.size(); ++e) {
      if (codes[e] == code)
        titles[e] = n > 0 ? line.substr(5, static_cast<size_t>(n)) : "";
    }
  }
  for (size_t e = 0; e < codes.size(); ++e) {
    const AreaEntry& entry = table.entries[e];
    FUZZ_CHECK(std::string(entry.code) == codes[e]);
    FUZZ_CHECK(std::string(entry.title) == titles[e]);
  }
  dos_text_close(&files.areas);
  return 0;
}

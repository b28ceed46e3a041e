#include "report/json_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/string_sink.h"

namespace {

// The JSON of `view` as DIR<n>.json, through a sink of `capacity` bytes.
std::string conference_json(const ConferenceView& view, char separator,
                            size_t capacity) {
  auto writer = std::make_unique<ReportWriter>();
  writer_start(writer.get(), FileKind::kJson, separator, true);
  StringSink collected(capacity);
  writer->sink = collected.sink;
  json_conference_file(writer.get(), view);
  collected.sink = writer->sink;
  return collected.finished();
}

AreaEntry entry(const char* code, const char* title, int64_t bytes,
                int64_t files, int64_t downloads) {
  AreaEntry e{};
  std::snprintf(e.code, sizeof e.code, "%s", code);
  std::snprintf(e.title, sizeof e.title, "%s", title);
  e.bytes = bytes;
  e.files = files;
  e.downloads = downloads;
  return e;
}

constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

// Counts are exact 64-bit integers, never grouped, whatever the separator;
// untitled areas are left out and the rows keep their DIR<n> numbers.
TEST(JsonFilesTest, CountsAreExactAndAreasAreTheReportsRows) {
  AreaTable table{};
  table.entries[0] = entry("AB  ", "", 5, 5, 5);
  table.entries[1] = entry("BIG ", "Big", kMost, 9007199254740993, kLeast);
  table.entries[2] = entry("BIG ", "Big", 0, 0, -1);
  table.count = 3;
  const ConferenceView view{32767, "N", &table,
                            ConferenceTotals{kMost, 9007199254740993, -1}};
  const std::string expected =
      "{\n"
      "  \"format\": 1,\n"
      "  \"program\": \"Fylox v1.1\",\n"
      "  \"conferences\": [\n"
      "    {\n"
      "      \"number\": 32767,\n"
      "      \"name\": \"N\",\n"
      "      \"files\": 9007199254740993,\n"
      "      \"bytes\": 9223372036854775807,\n"
      "      \"downloads\": -1,\n"
      "      \"areas\": [\n"
      "        {\"number\": 2, \"code\": \"BIG \", \"title\": \"Big\", "
      "\"files\": 9007199254740993, \"bytes\": 9223372036854775807, "
      "\"downloads\": -9223372036854775808},\n"
      "        {\"number\": 3, \"code\": \"BIG \", \"title\": \"Big\", "
      "\"files\": 0, \"bytes\": 0, \"downloads\": -1}\n"
      "      ]\n"
      "    }\n"
      "  ],\n"
      "  \"files\": 9007199254740993,\n"
      "  \"bytes\": 9223372036854775807,\n"
      "  \"downloads\": -1\n"
      "}\n";
  for (const char separator : {',', '\0', '\n', '"'}) {
    EXPECT_EQ(conference_json(view, separator, 3), expected);
  }
}

// A name is whole however long, each byte its glyph, control bytes too,
// with only the quote and the backslash escaped; streamed in small parts
// it is the same as whole.
TEST(JsonFilesTest, TextsAreWholeGlyphsWithOnlyQuoteAndBackslashEscaped) {
  std::string name(2801, 'n');
  for (int byte = 1; byte < 256; ++byte) name[byte] = static_cast<char>(byte);
  AreaTable none{};
  const ConferenceView view{1, name.c_str(), &none, ConferenceTotals{}};
  std::string glyphs;
  for (const char c : name) {
    if (c == '"' || c == '\\') glyphs += '\\';
    glyphs += glyphs_of(std::string(1, c));
  }
  const std::string json = conference_json(view, ',', 1 << 20);
  EXPECT_NE(json.find("\"name\": \"" + glyphs + "\",\n"), std::string::npos);
  EXPECT_NE(json.find("\"areas\": []\n    }\n  ],\n"), std::string::npos);
  for (const char c : json) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
  }
  EXPECT_EQ(conference_json(view, ',', 5), json);
}

}  // namespace

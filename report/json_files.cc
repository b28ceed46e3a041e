#include "report/json_files.h"

#include <cstring>

#include "console/version.h"
#include "platform/text/cp437.h"

void put_json_text(ReportWriter* writer, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '"' || byte == '\\') put_byte(writer, '\\');
    char glyph[3];
    const size_t size = cp437_to_utf8(byte, glyph);
    for (size_t at = 0; at < size; ++at) put_byte(writer, glyph[at]);
  }
}

namespace {

// The largest DIR<n>.json, which is built whole: each area's line with
// every text byte three bytes of UTF-8 and every count 20 digits, and a
// name as long as a conference record.
constexpr size_t kLongestName = 2803;
constexpr size_t kLongestArea =
    40 + 3 * (kAreaCodeLength + kAreaTitleLength) + 3 * (16 + 20) + 4;
static_assert(kMaxAreas * kLongestArea + 3 * kLongestName + 512 <=
                  kReportBufferSize,
              "a conference's JSON fits the buffer");

void put_string(ReportWriter* writer, const char* text, size_t length) {
  put_byte(writer, '"');
  put_json_text(writer, text, length);
  put_byte(writer, '"');
}

// `"name": value` pairs of the three counts, the first after `first`, the
// others after `between`.
void put_counts(ReportWriter* writer, const char* first, const char* between,
                const ConferenceTotals& counts) {
  put_text(writer, first);
  put_text(writer, "\"files\": ");
  put_integer(writer, counts.files);
  put_text(writer, between);
  put_text(writer, "\"bytes\": ");
  put_integer(writer, counts.bytes);
  put_text(writer, between);
  put_text(writer, "\"downloads\": ");
  put_integer(writer, counts.downloads);
}

void put_start(ReportWriter* writer) {
  put_text(writer, "{\n  \"format\": 1,\n  \"program\": ");
  put_string(writer, kProgramVersion, kProgramVersionLength);
  put_text(writer, ",\n  \"conferences\": [");
}

// A conference's object, after the one before it. Its areas are the rows
// of DIR<n>: the titled entries in index order, numbered as there.
void put_conference(ReportWriter* writer, const ConferenceView& view) {
  put_text(writer, writer->items++ == 0 ? "\n" : ",\n");
  put_text(writer, "    {\n      \"number\": ");
  put_integer(writer, view.number);
  put_text(writer, ",\n      \"name\": ");
  put_string(writer, view.name, std::strlen(view.name));
  put_counts(writer, ",\n      ", ",\n      ", view.totals);
  put_text(writer, ",\n      \"areas\": [");
  const AreaTable& table = *view.areas;
  bool any = false;
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry)) continue;
    put_text(writer,
             any ? ",\n        {\"number\": " : "\n        {\"number\": ");
    any = true;
    put_integer(writer, static_cast<int64_t>(i + 1));
    put_text(writer, ", \"code\": ");
    put_string(writer, entry.code, kAreaCodeLength);
    put_text(writer, ", \"title\": ");
    put_string(writer, entry.title, std::strlen(entry.title));
    put_counts(writer, ", ", ", ",
               ConferenceTotals{entry.bytes, entry.files, entry.downloads});
    put_byte(writer, '}');
  }
  put_text(writer, any ? "\n      ]\n    }" : "]\n    }");
}

void put_end(ReportWriter* writer, const ConferenceTotals& totals) {
  put_text(writer, writer->items == 0 ? "],\n" : "\n  ],\n");
  put_counts(writer, "  ", ",\n  ", totals);
  put_text(writer, "\n}\n");
}

}  // namespace

void json_conference_file(ReportWriter* writer, const ConferenceView& view) {
  put_start(writer);
  put_conference(writer, view);
  put_end(writer, view.totals);
}

void json_board_begin(ReportWriter* writer) { put_start(writer); }

void json_board_row(ReportWriter* writer, const ConferenceView& view) {
  put_conference(writer, view);
}

void json_board_end(ReportWriter* writer, const ConferenceTotals& totals, int) {
  put_end(writer, totals);
}

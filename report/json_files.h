#ifndef FYLOX_REPORT_JSON_FILES_H_
#define FYLOX_REPORT_JSON_FILES_H_

#include <cstddef>

#include "report/report_writer.h"

/// The counts for scripts: DIR<n>.json, one conference, and DIRALL.json,
/// every listed conference in number order, in one schema and one fixed
/// layout (docs/fylox.schema.json). UTF-8, LF line ends, two blanks of
/// indentation. Counts are the 64-bit integers the reports count, in plain
/// decimal. Texts are their code page 437 bytes each shown as its glyph,
/// control bytes included, so no control character appears; only `"` and
/// `\` are escaped.

/// The whole of DIR<n>.json.
void json_conference_file(ReportWriter* writer, const ConferenceView& view);

/// DIRALL.json, streamed: its start, each conference, its end.
void json_board_begin(ReportWriter* writer);
void json_board_row(ReportWriter* writer, const ConferenceView& view);
void json_board_end(ReportWriter* writer, const ConferenceTotals& totals,
                    int conferences);

/// `length` bytes of `text` as a JSON string's content: glyphs, with `"`
/// and `\` escaped.
void put_json_text(ReportWriter* writer, const char* text, size_t length);

#endif  // FYLOX_REPORT_JSON_FILES_H_

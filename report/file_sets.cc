/*
 * Decides which files a run writes, in what order, under what names and by which functions, all
 * from the rows of kFileKinds. The set functions filter those rows by their predicates, the name
 * functions append a row's suffix, and the cleanup's name check accepts the same suffixes. A kind
 * added as a row is therefore selected, named and recognised together.
 */
#include "report/file_sets.h"

#include <cstdio>
#include <cstring>

#include "report/board_table.h"
#include "report/json_files.h"
#include "report/report_files.h"
#include "report/web_page.h"

namespace {

bool always(const Outputs&, bool) { return true; }

// A conference's JSON is a run of that conference alone; --all's is the
// board's one file.
bool conference_json(const Outputs& outputs, bool whole_board) {
  return outputs.json && !whole_board;
}
bool board_summary(const Outputs& outputs) { return outputs.summary; }
bool conference_text(const Outputs& outputs, bool) { return outputs.utf8; }
// Needs both options: UTF-8 alone gives each conference its .txt but no DIRALL.txt.
bool board_text(const Outputs& outputs) {
  return outputs.summary && outputs.utf8;
}
bool conference_page(const Outputs& outputs, bool) { return outputs.html; }
bool board_page(const Outputs& outputs) {
  return outputs.summary && outputs.html;
}

// The web pages, drawn into the writer's sink.
void page_of_conference(ReportWriter* writer, const ConferenceView& view) {
  render_conference_page(&writer->sink, view.number, view.name, *view.areas,
                         view.totals, writer->separator);
}
void page_begin(ReportWriter* writer) { begin_board_page(&writer->sink); }
void page_row(ReportWriter* writer, const ConferenceView& view) {
  add_board_page_row(&writer->sink, view.number, view.name, view.totals,
                     writer->separator);
}
// The page's footer has no use for the number of conferences, but the renderer's signature passes
// it.
void page_end(ReportWriter* writer, const ConferenceTotals& totals, int) {
  end_board_page(&writer->sink, totals, writer->separator);
}
// Does not depend on `summary`, so DIRALL.json can be the board's only file.
bool board_json(const Outputs& outputs) { return outputs.json; }

// The kinds in the order every set writes them.
constexpr FileKindRow kFileKinds[] = {
    {FileKind::kPlain,
     "",
     always,
     board_summary,
     {write_conference_table, board_table_begin, board_table_row,
      board_table_end}},
    {FileKind::kAnsi,
     "G",
     always,
     board_summary,
     {write_conference_table, board_table_begin, board_table_row,
      board_table_end}},
    {FileKind::kText,
     ".txt",
     conference_text,
     board_text,
     {write_conference_table, board_table_begin, board_table_row,
      board_table_end}},
    {FileKind::kHtml,
     ".html",
     conference_page,
     board_page,
     {page_of_conference, page_begin, page_row, page_end}},
    {FileKind::kJson,
     ".json",
     conference_json,
     board_json,
     {json_conference_file, json_board_begin, json_board_row, json_board_end}},
};
// kinds_where() appends without a bounds check and relies on this.
static_assert(sizeof kFileKinds / sizeof kFileKinds[0] <= kMostSetFiles,
              "a set holds every kind");

// Keeps the table's order, which is the order of writing. A board set with `summary` and `json`
// alone holds kPlain, kAnsi and kJson, count 3.
template <typename Wanted>
SetKinds kinds_where(Wanted wanted) {
  SetKinds set{};
  for (const FileKindRow& row : kFileKinds) {
    if (wanted(row)) set.kinds[set.count++] = row.kind;
  }
  return set;
}

}  // namespace

SetKinds conference_set(const Outputs& outputs, bool whole_board) {
  return kinds_where([&](const FileKindRow& row) {
    return row.in_conference_set(outputs, whole_board);
  });
}

SetKinds board_set(const Outputs& outputs) {
  return kinds_where(
      [&](const FileKindRow& row) { return row.in_board_set(outputs); });
}

// A kind without a row gets the first one, kPlain, whose suffix is empty.
const FileKindRow& file_kind_row(FileKind kind) {
  for (const FileKindRow& row : kFileKinds) {
    if (row.kind == kind) return row;
  }
  return kFileKinds[0];
}

void conference_file_name(int16_t number, FileKind kind, char* out,
                          size_t size) {
  std::snprintf(out, size, "DIR%d%s", number, file_kind_row(kind).suffix);
}

void board_file_name(FileKind kind, char* out, size_t size) {
  std::snprintf(out, size, "DIRALL%s", file_kind_row(kind).suffix);
}

// `name` is read by `length`, so it needs no NUL at its end. Four bytes is the shortest match, as
// in "DIR3".
bool is_output_name(const char* name, size_t length) {
  if (length < 4 || std::strncmp(name, "DIR", 3) != 0) return false;
  size_t at = 3;
  if (length - at >= 3 && std::strncmp(name + at, "ALL", 3) == 0) {
    at += 3;
  } else {
    // Conference numbers are 16-bit and signed, so the longest is "-32768": a sign and five
    // digits.
    if (name[at] == '-') ++at;
    const size_t digits = at;
    while (at < length && name[at] >= '0' && name[at] <= '9') ++at;
    if (at == digits || at - digits > 5) return false;
  }
  // The suffix must be all that is left, not just its start: "DIR3.json" leaves five bytes and
  // matches ".json", while "DIR3.json2" matches no row. The empty suffix matches only when nothing
  // is left.
  for (const FileKindRow& row : kFileKinds) {
    const size_t suffix = std::strlen(row.suffix);
    if (length - at == suffix &&
        std::strncmp(name + at, row.suffix, suffix) == 0) {
      return true;
    }
  }
  return false;
}

#include "report/report_files.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "console/messages.h"
#include "console/version.h"
#include "platform/file_replacement.h"
#include "report/grouped_number.h"
#include "stats/area_table.h"

namespace {

constexpr int kRuleLength = 74;

// The footer's label is as wide as the rows up to their second column line.
constexpr int kFooterLabelWidth = 42;
constexpr char kMaker[] = " - Quillworks";
static_assert(kProgramVersionLength + sizeof kMaker - 1 <= kFooterLabelWidth,
              "the label fits its columns");

// The largest report: a row of the one with colour is its nine colour
// sequences (7 bytes at most) and its text, whose widest fields are three
// grouped 64-bit numbers; header, rules and footer take two rows' room.
constexpr size_t kLongestRow =
    9 * 7 + 3 + 3 + kAreaTitleLength + 3 * (kGroupedCapacity + 2) + 2;
static_assert((kMaxAreas + 8) * kLongestRow <= kReportBufferSize,
              "a whole report fits the buffer");

// A report is handed to its file whole, once. Only when one could outgrow
// its buffer after all, which the check above rules out, would a second
// piece be handed over, which the file refuses: the report then fails
// rather than being written cut short.
void flush(ReportWriter* writer) {
  replacement_write(&writer->file, writer->buffer.data(), writer->used);
  writer->used = 0;
}

void put_byte(ReportWriter* writer, char c) {
  if (writer->used == writer->buffer.size()) flush(writer);
  writer->buffer[writer->used++] = c;
}

void put_text(ReportWriter* writer, const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '\n') put_byte(writer, '\r');
    put_byte(writer, *text);
  }
}

// Both reports are written from one description of their lines: pieces of
// text, each with the colour the ANSI report gives it. The plain report is
// the pieces alone, the ANSI report each piece after its colour's escape
// sequence, so the two hold the same characters apart from those
// sequences by construction.

// What a piece shows before its fixed text.
enum class Field {
  kNone,
  kRule,   // the line under the header and above the footer
  kIndex,  // the row's number: the entry's index plus 1
  kTitle,
  kFiles,
  kBytes,
  kDownloads,
  kLabel,  // the footer's
};

struct Piece {
  const char* colour;  // SGR parameters ("1;30"), or null for none
  Field field;
  int width;         // of the field: right-aligned, or left when negative;
                     // a wider value is not cut
  const char* text;  // after the field
};

// Box-drawing characters of code page 437.
#define VBAR "\xB3"   // │
#define DVBAR "\xBA"  // ║

constexpr Piece kHeader[] = {
    {nullptr, Field::kNone, 0, "  "},
    {"0;32", Field::kNone, 0, "# "},
    {"1;30", Field::kNone, 0, DVBAR "                "},
    {"0;36", Field::kNone, 0, "Title                "},
    {"1;30", Field::kNone, 0, DVBAR "  "},
    {"0;31", Field::kNone, 0, "Files "},
    {"1;30", Field::kNone, 0, DVBAR "        "},
    {"0;35", Field::kNone, 0, "Bytes "},
    {"1;30", Field::kNone, 0, DVBAR "    "},
    {"1;34", Field::kNone, 0, "DLs\n"},
};

constexpr Piece kRule[] = {{"1;30", Field::kRule, 0, "\n"}};

constexpr Piece kRow[] = {
    {"1;32", Field::kIndex, 3, " "},
    {"0", Field::kNone, 0, VBAR " "},
    {"1;36", Field::kTitle, -static_cast<int>(kAreaTitleLength), " "},
    {"0", Field::kNone, 0, VBAR},
    {"1;31", Field::kFiles, 7, " "},
    {"0", Field::kNone, 0, VBAR},
    {"1;35", Field::kBytes, 13, " "},
    {"0", Field::kNone, 0, VBAR},
    {"1;34", Field::kDownloads, 7, "\n"},
};

constexpr Piece kFooter[] = {
    {"1;31", Field::kLabel, -kFooterLabelWidth, ""},
    {"1;30", Field::kNone, 0, DVBAR},
    {"0;31", Field::kFiles, 7, " "},
    {"1;30", Field::kNone, 0, DVBAR},
    {"0;35", Field::kBytes, 13, " "},
    {"1;30", Field::kNone, 0, DVBAR},
    {"0;34", Field::kDownloads, 7, ""},
    {"0", Field::kNone, 0, "\n"},
};

// What the fields of one line show.
struct LineValues {
  int index;
  const char* title;
  char files[kGroupedCapacity];
  char bytes[kGroupedCapacity];
  char downloads[kGroupedCapacity];
};

LineValues values_of(int index, const char* title, int64_t files, int64_t bytes,
                     int64_t downloads, char separator) {
  LineValues values{index, title, {}, {}, {}};
  format_grouped(values.files, kGroupedCapacity, files, separator);
  format_grouped(values.bytes, kGroupedCapacity, bytes, separator);
  format_grouped(values.downloads, kGroupedCapacity, downloads, separator);
  return values;
}

// `text` in `width` columns (see Piece::width).
void put_aligned(ReportWriter* writer, const char* text, int width) {
  const int length = static_cast<int>(std::strlen(text));
  const int padding = (width < 0 ? -width : width) - length;
  if (width > 0) {
    for (int i = 0; i < padding; ++i) put_byte(writer, ' ');
  }
  put_text(writer, text);
  if (width < 0) {
    for (int i = 0; i < padding; ++i) put_byte(writer, ' ');
  }
}

template <size_t kCount>
void put_line(ReportWriter* writer, const Piece (&pieces)[kCount],
              const LineValues& values) {
  for (const Piece& piece : pieces) {
    if (writer->ansi && piece.colour != nullptr) {
      put_text(writer, "\x1b[");
      put_text(writer, piece.colour);
      put_byte(writer, 'm');
    }
    switch (piece.field) {
      case Field::kNone:
        break;
      case Field::kRule:
        for (int i = 0; i < kRuleLength; ++i) put_byte(writer, '\xC4');  // ─
        break;
      case Field::kIndex: {
        char number[16];
        std::snprintf(number, sizeof number, "%d", values.index);
        put_aligned(writer, number, piece.width);
        break;
      }
      case Field::kTitle:
      case Field::kLabel:
        put_aligned(writer, values.title, piece.width);
        break;
      case Field::kFiles:
        put_aligned(writer, values.files, piece.width);
        break;
      case Field::kBytes:
        put_aligned(writer, values.bytes, piece.width);
        break;
      case Field::kDownloads:
        put_aligned(writer, values.downloads, piece.width);
        break;
    }
    put_text(writer, piece.text);
  }
}

void write_table(ReportWriter* writer, const AreaTable& table,
                 const ConferenceTotals& totals) {
  const LineValues none{};
  put_line(writer, kHeader, none);
  put_line(writer, kRule, none);
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry)) continue;
    put_line(writer, kRow,
             values_of(static_cast<int>(i + 1), entry.title, entry.files,
                       entry.bytes, entry.downloads, writer->separator));
  }
  put_line(writer, kRule, none);
  char label[kFooterLabelWidth + 1];
  std::snprintf(label, sizeof label, "%s%s", kProgramVersion, kMaker);
  put_line(writer, kFooter,
           values_of(0, label, totals.files, totals.bytes, totals.downloads,
                     writer->separator));
  // The plain report ends with one blank after its last line, as the
  // board's display files always have; the ANSI one ends with its reset.
  if (!writer->ansi) put_byte(writer, ' ');
}

// The words of the reason line under a report's failure: the refusal's, or
// the system's for its error. Every failure the system reports has one; the
// input/output error stands in should a system ever report none. The line
// and the board's closing count both take them from here.
void failure_reason_text(const ReplacementResult& result, char* out,
                         size_t size) {
  if (result.refusal != nullptr) {
    std::snprintf(out, size, "%s", result.refusal);
  } else {
    file_error_reason(result.error != 0 ? result.error : kFileInputOutputError,
                      out, size);
  }
}

void name_report(char (&name)[kReportNameSize], int16_t conference_number,
                 int which) {
  report_file_name(conference_number, which, name, sizeof name);
}

}  // namespace

void report_file_name(int16_t conference_number, int which, char* out,
                      size_t size) {
  std::snprintf(out, size, which == 0 ? "DIR%d" : "DIR%dG", conference_number);
}

namespace {

// The files a report may not be: the inputs, and for DIR<n>G the file
// DIR<n> is, which a link between them would have written twice (and, in
// place, locked against itself).
struct KeptFiles {
  static constexpr size_t kMostInputs =
      sizeof(ReportRules::inputs) / sizeof(ReportRules::inputs[0]);
  KeptFile files[kMostInputs + 1];
  size_t count;
};

KeptFiles inputs_kept(const ReportRules& rules) {
  KeptFiles kept{};
  for (size_t i = 0; i < rules.input_count && i < KeptFiles::kMostInputs; ++i) {
    kept.files[kept.count++] = KeptFile{rules.inputs[i], kInputFileRefusal};
  }
  return kept;
}

// Adds DIR<n>'s file, `plain`, with the words of its refusal put in
// `refusal`, which must last as long as the replacement that uses them.
void keep_plain_report(KeptFiles* kept, const FileIdentity& plain,
                       int16_t conference_number, char (&refusal)[48]) {
  char name[kReportNameSize];
  name_report(name, conference_number, 0);
  same_file_refusal_text(name, refusal, sizeof refusal);
  kept->files[kept->count++] = KeptFile{plain, refusal};
}

}  // namespace

void open_reports(int16_t conference_number, const ReportRules& rules,
                  PreparedReports* prepared) {
  prepared->conference_number = conference_number;
  prepared->opened = 0;
  KeptFiles kept = inputs_kept(rules);
  for (int which = 0; which < 2; ++which) {
    ReportWriter* writer = &prepared->writers[which];
    writer->ansi = which == 1;
    writer->separator = rules.separator;
    writer->used = 0;
    char name[kReportNameSize];
    name_report(name, conference_number, which);
    // The first that cannot be opened ends it: show_reports reports it.
    if (!replacement_open(&writer->file, name, kept.files, kept.count)) return;
    ++prepared->opened;
    const ReplacementResult opened = replacement_result(&writer->file);
    if (which == 0 && opened.replaces) {
      keep_plain_report(&kept, opened.replaced, conference_number,
                        prepared->same_file_refusal);
    }
  }
}

void plan_reports(int16_t conference_number, const ReportRules& rules,
                  PlannedReports* planned) {
  KeptFiles kept = inputs_kept(rules);
  for (int which = 0; which < 2; ++which) {
    ReplacementPlan& plan = planned->plans[which];
    char name[kReportNameSize];
    name_report(name, conference_number, which);
    replacement_plan(&plan, name, kept.files, kept.count);
    if (which == 0 && plan.outcome != ReplacementOutcome::kRefused &&
        plan.replaces) {
      keep_plain_report(&kept, plan.replaced, conference_number,
                        planned->same_file_refusal);
    }
  }
}

void fill_reports(const AreaTable& table, const ConferenceTotals& totals,
                  PreparedReports* prepared) {
  for (int which = 0; which < prepared->opened; ++which) {
    ReportWriter* writer = &prepared->writers[which];
    write_table(writer, table, totals);
    // A new file takes it now; one rewritten in place keeps its old content
    // until it is put in place, after the report before it.
    flush(writer);
  }
}

void prepare_reports(int16_t conference_number, const AreaTable& table,
                     const ConferenceTotals& totals, const ReportRules& rules,
                     PreparedReports* prepared) {
  open_reports(conference_number, rules, prepared);
  fill_reports(table, totals, prepared);
}

void abandon_reports(PreparedReports* prepared) {
  for (int which = 0; which < prepared->opened; ++which) {
    replacement_abandon(&prepared->writers[which].file);
  }
}

void put_reports_in_place(PreparedReports* prepared) {
  // The other report stays as it was when the first fails, as when it is
  // never opened.
  FileReplacement* files[] = {&prepared->writers[0].file,
                              &prepared->writers[1].file};
  prepared->placed = replacement_commit_in_order(files, prepared->opened);
}

int show_reports(const PreparedReports& prepared, CountedFailure* failure) {
  for (int which = 0; which < 2; ++which) {
    char name[kReportNameSize];
    name_report(name, prepared.conference_number, which);
    const ReplacementResult result =
        replacement_result(&prepared.writers[which].file);
    if (which < prepared.placed) {
      show_file_written(name);
      // Not the one step a new file is: a reader may have seen it half
      // written, which its sysop should know.
      if (result.in_place) show_rewritten_in_place(result.reason);
      continue;
    }
    if (which >= prepared.opened || result.refused) {
      report_open_error(name);
    } else {
      report_write_error(name);
    }
    char reason[kFailureReasonSize];
    failure_reason_text(result, reason, sizeof reason);
    report_reason(reason);
    if (failure != nullptr) {
      std::snprintf(failure->name, sizeof failure->name, "%s", name);
      std::snprintf(failure->reason, sizeof failure->reason, "%s", reason);
    }
    // DIR<n> failed stops DIR<n>G too.
    return 2 - which;
  }
  return 0;
}

namespace {

// The names reports are written under: DIR<n> and DIR<n>G.
bool is_report_name(const char* name, size_t length) {
  if (length < 4 || std::strncmp(name, "DIR", 3) != 0) return false;
  size_t at = 3;
  if (name[at] == '-') ++at;
  const size_t digits = at;
  while (at < length && name[at] >= '0' && name[at] <= '9') ++at;
  if (at == digits || at - digits > 5) return false;
  if (at < length && name[at] == 'G') ++at;
  return at == length;
}

}  // namespace

void remove_stale_reports() { replacement_remove_stale(".", is_report_name); }

int write_reports(int16_t conference_number, const AreaTable& table,
                  const ConferenceTotals& totals, const ReportRules& rules) {
  PreparedReports prepared;
  prepare_reports(conference_number, table, totals, rules, &prepared);
  put_reports_in_place(&prepared);
  return show_reports(prepared) == 0 ? 0 : 1;
}

#include "report/report_files.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "console/messages.h"
#include "platform/file_replacement.h"
#include "report/conference_table.h"
#include "report/report_sink.h"
#include "stats/area_table.h"

namespace {

// A report is handed to its file whole, once: its buffer holds the largest
// table. Only when one could outgrow it after all, which the table rules
// out, would a second piece be handed over, which the file refuses: the
// report then fails rather than being written cut short.
void hand_to_file(ReportSink* sink) {
  auto* writer = static_cast<ReportWriter*>(sink->target);
  replacement_write(&writer->file, sink->data, sink->used);
  sink->used = 0;
}

void write_table(ReportWriter* writer, const AreaTable& table,
                 const ConferenceTotals& totals) {
  ReportSink sink{writer->buffer.data(), writer->buffer.size(), 0, hand_to_file,
                  writer};
  render_conference_table(&sink,
                          writer->ansi ? TableForm::kAnsi : TableForm::kPlain,
                          table, totals, writer->separator);
  // A new file takes it now; one rewritten in place keeps its old content
  // until it is put in place, after the report before it.
  sink_finish(&sink);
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

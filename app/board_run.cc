#include "app/board_run.h"

#include "console/messages.h"
#include "input/area_titles.h"
#include "report/report_files.h"

namespace {

// The most conferences a board has: numbers are 16-bit, and only those
// from 0 up are conferences.
constexpr int64_t kMostConferences = 32768;

// Reads conference `n`'s record and its areas into `run`; false after a
// failed read, which is reported.
bool read_conference(Run* run, int16_t n) {
  run->areas = AreaTable{};
  if (!read_conference_record(&run->files.conference_data, n,
                              &run->conference)) {
    report_conference_data_read_error(run->files,
                                      run->files.conference_data.error);
    return false;
  }
  append_conference_areas(run->conference, &run->areas);
  return true;
}

bool is_listed(const AreaTable& areas) { return areas.count >= 2; }

// Shows and writes conference `n`, whose record `run` holds, as its own run
// would from the tallies. 1 when a report was not written, 2 when an input
// failed, else 0.
int list_conference(Run* run, CodeTallies* tallies, int16_t n,
                    const ReportRules& rules) {
  show_processing_conference(n, conference_name(run->conference));
  if (load_area_titles(&run->files, &run->areas) != 0) return 2;
  code_tallies_hand_out(tallies, n, &run->areas);
  run->totals = sum_totals(run->areas);
  show_totals(n, run->totals.bytes, run->totals.files, run->totals.downloads);
  return write_reports(n, run->areas, run->totals, rules) != 0 ? 1 : 0;
}

// The conferences from `first` whose codes fit the tallies together, into
// `tallies`; the one after the last of them. Every conference fits alone.
int collect_codes(Run* run, CodeTallies* tallies, int first, int count,
                  bool* failed) {
  code_tallies_reset(tallies);
  int n = first;
  for (; n < count; ++n) {
    if (!read_conference(run, static_cast<int16_t>(n))) {
      *failed = true;
      return n;
    }
    if (is_listed(run->areas) && !code_tallies_add_table(tallies, run->areas)) {
      break;
    }
  }
  return n;
}

}  // namespace

int run_board(Run* run, CodeTallies* tallies, const char* program_path) {
  if (open_inputs(&run->files, program_path) != 0) {
    show_exiting();
    return 1;
  }
  int64_t records = conference_record_count(&run->files.conference_data);
  if (records > kMostConferences) records = kMostConferences;
  const int count = static_cast<int>(records);
  int listed = 0;
  for (int n = 0; n < count; ++n) {
    if (!read_conference(run, static_cast<int16_t>(n))) {
      show_exiting();
      close_inputs(&run->files);
      return 1;
    }
    if (is_listed(run->areas)) ++listed;
  }
  show_processing_all(listed, count);
  run->record_count = filebase_record_count(&run->files.filebase);

  ReportRules rules{};
  rules.separator = run->files.separator;
  rules.input_count = input_identities(run->files, rules.inputs);
  remove_stale_reports();

  bool failed = false;
  bool ended = false;  // by an input that failed
  for (int first = 0; !ended && (first < count || first == 0);) {
    const int end = collect_codes(run, tallies, first, count, &ended);
    if (ended) break;
    // A board whose codes take several passes rereads the filebase for
    // each, from its start.
    file_seek(&run->files.filebase, 0);
    if (scan_filebase_by_code(&run->files, run->record_count, tallies,
                              &run->scan) != 0) {
      ended = true;
      break;
    }
    for (int n = first; n < end && !ended; ++n) {
      const auto number = static_cast<int16_t>(n);
      if (!read_conference(run, number)) {
        ended = true;
      } else if (is_listed(run->areas)) {
        const int outcome = list_conference(run, tallies, number, rules);
        failed = failed || outcome == 1;
        ended = outcome == 2;
      } else if (run->areas.count == 1) {
        show_not_listed(n, conference_name(run->conference));
      }
    }
    if (end == first) break;  // an empty board: one scan, nothing listed
    first = end;
  }
  close_inputs(&run->files);
  if (!ended && listed == 0) show_none_listed();
  if (ended || failed || listed == 0) {
    show_exiting();
    return 1;
  }
  show_completed();
  return 0;
}

#include "app/board_run.h"

#include <cstdio>

#include "console/messages.h"
#include "input/area_titles.h"

namespace {

// The most conferences a board has: numbers are 16-bit, and only those
// from 0 up are conferences.
constexpr int64_t kMostConferences = 32768;

// Reads conference `n`'s record and its areas into `run`; false after a
// failed read, which is not yet reported.
bool read_conference(Run* run, int16_t n) {
  run->areas = AreaTable{};
  if (!read_conference_record(&run->files.conference_data, n,
                              &run->conference)) {
    return false;
  }
  append_conference_areas(run->conference, &run->areas);
  return true;
}

void report_conference_read_error(const Run& run) {
  report_conference_data_read_error(run.files, run.files.conference_data.error);
}

bool is_listed(const AreaTable& areas) { return areas.count >= 2; }

// The conferences from `first` whose codes fit the tallies together, into
// `tallies`, sized for at most `codes` codes; the one after the last of
// them. Every conference fits alone.
int collect_codes(Run* run, CodeTallies* tallies, int first, int count,
                  size_t codes, bool* failed) {
  code_tallies_reset(tallies);
  code_tallies_size_for(tallies, codes);
  int n = first;
  for (; n < count; ++n) {
    if (!read_conference(run, static_cast<int16_t>(n))) {
      report_conference_read_error(*run);
      *failed = true;
      return n;
    }
    if (is_listed(run->areas) && !code_tallies_add_table(tallies, run->areas)) {
      break;
    }
  }
  return n;
}

// The conferences made ready and not yet shown.
struct Window {
  size_t pending;
  size_t prepared;
};

// Has the disk take the window's new reports together, then shows each
// conference and puts its reports in place, in order. Whether every report
// was written.
bool show_window(BoardStorage* storage, Window* window) {
  PreparedReports* ready[kBoardWindow];
  for (size_t i = 0; i < window->prepared; ++i) {
    ready[i] = &storage->prepared[i];
  }
  sync_prepared_reports(ready, window->prepared);
  bool written = true;
  for (size_t i = 0; i < window->pending; ++i) {
    PendingConference& conference = storage->pending[i];
    if (conference.reports == nullptr) {
      show_not_listed(conference.number, conference.name);
      continue;
    }
    show_processing_conference(conference.number, conference.name);
    show_totals(conference.number, conference.totals.bytes,
                conference.totals.files, conference.totals.downloads);
    written = finish_reports(conference.reports) == 0 && written;
  }
  *window = Window{};
  return written;
}

void keep_name(PendingConference* conference, const ConferenceRecord& record) {
  std::snprintf(conference->name, sizeof conference->name, "%s",
                conference_name(record));
}

// Lists the conferences from `first` to `end`, whose codes the tallies
// hold. Sets `failed` when a report was not written; false when an input
// failed, which ends the run.
bool list_conferences(Run* run, BoardStorage* storage, int first, int end,
                      const ReportRules& rules, bool* failed) {
  Window window{};
  for (int n = first; n < end; ++n) {
    const auto number = static_cast<int16_t>(n);
    if (!read_conference(run, number)) {
      if (!show_window(storage, &window)) *failed = true;
      report_conference_read_error(*run);
      return false;
    }
    if (run->areas.count == 0) continue;
    PendingConference& pending = storage->pending[window.pending];
    pending.number = number;
    pending.reports = nullptr;
    keep_name(&pending, run->conference);
    if (is_listed(run->areas)) {
      const int error = read_area_titles(&run->files, &run->areas);
      if (error != 0) {
        // Shown where its own run shows it: after what came before, and
        // after its name.
        if (!show_window(storage, &window)) *failed = true;
        show_processing_conference(number, conference_name(run->conference));
        report_areas_read_error(run->files, error);
        return false;
      }
      code_tallies_hand_out(&storage->tallies, number, &run->areas);
      pending.totals = sum_totals(run->areas);
      pending.reports = &storage->prepared[window.prepared++];
      prepare_reports(number, run->areas, pending.totals, rules,
                      pending.reports);
    }
    ++window.pending;
    if (window.prepared == storage->prepared.size() ||
        window.pending == storage->pending.size()) {
      if (!show_window(storage, &window)) *failed = true;
    }
  }
  if (!show_window(storage, &window)) *failed = true;
  return true;
}

}  // namespace

int run_board(Run* run, BoardStorage* storage, const char* program_path) {
  if (open_inputs(&run->files, program_path) != 0) {
    show_exiting();
    return 1;
  }
  int64_t records = conference_record_count(&run->files.conference_data);
  if (records > kMostConferences) records = kMostConferences;
  const int count = static_cast<int>(records);
  int listed = 0;
  size_t codes = 0;  // of the listed conferences, each counted where listed
  for (int n = 0; n < count; ++n) {
    if (!read_conference(run, static_cast<int16_t>(n))) {
      report_conference_read_error(*run);
      show_exiting();
      close_inputs(&run->files);
      return 1;
    }
    if (is_listed(run->areas)) {
      ++listed;
      codes += run->areas.count;
    }
  }
  show_processing_all(listed, count);
  run->record_count = filebase_record_count(&run->files.filebase);

  ReportRules rules{};
  rules.separator = run->files.separator;
  rules.input_count = input_identities(run->files, rules.inputs);
  remove_stale_reports();

  bool failed = false;
  bool ended = false;  // by an input that failed
  CodeTallies* tallies = &storage->tallies;
  for (int first = 0; !ended && (first < count || first == 0);) {
    const int end = collect_codes(run, tallies, first, count, codes, &ended);
    if (ended) break;
    // A board whose codes take several passes rereads the filebase for
    // each, from its start.
    file_seek(&run->files.filebase, 0);
    if (scan_filebase_by_code(&run->files, run->record_count, tallies,
                              &run->scan) != 0 ||
        !list_conferences(run, storage, first, end, rules, &failed)) {
      ended = true;
      break;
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

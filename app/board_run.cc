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
int collect_codes(Run* run, BoardStorage* storage, int first, int count,
                  size_t codes, bool* failed) {
  CodeTallies* tallies = &storage->tallies;
  storage->early_count = 0;
  code_tallies_reset(tallies);
  code_tallies_size_for(tallies, codes);
  int n = first;
  for (; n < count; ++n) {
    if (!read_conference(run, static_cast<int16_t>(n))) {
      report_conference_read_error(*run);
      *failed = true;
      return n;
    }
    if (!is_listed(run->areas)) continue;
    if (!code_tallies_add_table(tallies, run->areas)) break;
    if (storage->early_count < storage->early.size()) {
      storage->early[storage->early_count++] = static_cast<int16_t>(n);
    }
  }
  return n;
}

void open_early(void* storage, size_t piece) {
  auto* board = static_cast<BoardStorage*>(storage);
  open_reports(board->early[piece], *board->rules, &board->prepared[piece]);
}

// Opens the reports of the pass's first listed conferences on another
// thread, while this one scans: creating the files took as long as filling
// them, and the scan leaves processors free.
void start_opening(BoardStorage* storage, const ReportRules& rules) {
  storage->rules = &rules;
  work_queue_start(&storage->openers, 1, open_early, storage);
  work_queue_publish(&storage->openers, storage->early_count);
}

// Once the reports of the first `used` early conferences were taken over:
// abandons the rest, which a run that ended early never filled.
void end_opening(BoardStorage* storage, size_t used) {
  work_queue_stop(&storage->openers);
  for (size_t piece = used; piece < storage->early_count; ++piece) {
    abandon_reports(&storage->prepared[piece]);
  }
  storage->early_count = 0;
}

// The conferences on their way: each prepared conference's reports are a
// piece of the storage's queue, put in place by its threads while this one
// prepares the next, in the storage's slot of the piece's number. Counts
// run over the whole pass; the arrays hold them round.
struct Listing {
  size_t pending;  // conferences with areas, met so far
  size_t shown;    // of them, those shown
  size_t pieces;   // prepared, and published to the queue
  size_t placed;   // of them, those shown
};

void put_in_place(void* storage, size_t piece) {
  auto* board = static_cast<BoardStorage*>(storage);
  put_reports_in_place(&board->prepared[piece % board->prepared.size()]);
}

// Shows the oldest conference not yet shown, once its reports are in
// place. Whether they were all written.
bool show_oldest(BoardStorage* storage, Listing* listing) {
  const PendingConference& conference =
      storage->pending[listing->shown++ % storage->pending.size()];
  if (!conference.listed) {
    show_not_listed(conference.number, conference.name);
    return true;
  }
  work_queue_wait(&storage->commits, conference.piece);
  ++listing->placed;
  show_processing_conference(conference.number, conference.name);
  show_totals(conference.number, conference.totals.bytes,
              conference.totals.files, conference.totals.downloads);
  return show_reports(
             storage->prepared[conference.piece % storage->prepared.size()]) ==
         0;
}

// Shows every conference not yet shown. Whether their reports were all
// written.
bool show_all(BoardStorage* storage, Listing* listing) {
  bool written = true;
  while (listing->shown < listing->pending) {
    written = show_oldest(storage, listing) && written;
  }
  return written;
}

void keep_name(PendingConference* conference, const ConferenceRecord& record) {
  std::snprintf(conference->name, sizeof conference->name, "%s",
                conference_name(record));
}

// Prepares the conferences from `first` to `end` in turn, showing those
// before as room is needed. False when an input failed: it is reported
// once every conference before it is shown.
bool list_each(Run* run, BoardStorage* storage, int first, int end,
               const ReportRules& rules, Listing* listing, bool* failed) {
  for (int n = first; n < end; ++n) {
    const auto number = static_cast<int16_t>(n);
    if (!read_conference(run, number)) {
      if (!show_all(storage, listing)) *failed = true;
      report_conference_read_error(*run);
      return false;
    }
    if (run->areas.count == 0) continue;
    const bool listed = is_listed(run->areas);
    // Room for it: the oldest are shown, which frees their slots.
    while (listing->pending - listing->shown == storage->pending.size() ||
           (listed &&
            listing->pieces - listing->placed == storage->prepared.size())) {
      if (!show_oldest(storage, listing)) *failed = true;
    }
    PendingConference& pending =
        storage->pending[listing->pending % storage->pending.size()];
    pending.number = number;
    pending.listed = listed;
    keep_name(&pending, run->conference);
    if (listed) {
      const int error = read_area_titles(&run->files, &run->areas);
      if (error != 0) {
        // Shown where its own run shows it: after what came before, and
        // after its name.
        if (!show_all(storage, listing)) *failed = true;
        show_processing_conference(number, conference_name(run->conference));
        report_areas_read_error(run->files, error);
        return false;
      }
      code_tallies_hand_out(&storage->tallies, number, &run->areas);
      pending.totals = sum_totals(run->areas);
      pending.piece = listing->pieces;
      PreparedReports* reports =
          &storage->prepared[pending.piece % storage->prepared.size()];
      const bool early = pending.piece < storage->early_count;
      if (early) work_queue_wait(&storage->openers, pending.piece);
      if (early && storage->early[pending.piece] == number) {
        fill_reports(run->areas, pending.totals, reports);
      } else {
        // A conference data file changed since it was first read can put
        // another conference here than the one opened early.
        if (early) abandon_reports(reports);
        prepare_reports(number, run->areas, pending.totals, rules, reports);
      }
      work_queue_publish(&storage->commits, ++listing->pieces);
    }
    ++listing->pending;
  }
  return true;
}

// Lists the conferences from `first` to `end`, whose codes the tallies
// hold. Sets `failed` when a report was not written; false when an input
// failed, which ends the run.
bool list_conferences(Run* run, BoardStorage* storage, int first, int end,
                      const ReportRules& rules, bool* failed) {
  // A flush and a rename mostly wait for the disk, so more threads than
  // processors pay; the disk takes their files together.
  constexpr int kPlacingThreads = 32;
  Listing listing{};
  work_queue_start(&storage->commits, kPlacingThreads, put_in_place, storage);
  const bool read =
      list_each(run, storage, first, end, rules, &listing, failed);
  if (!show_all(storage, &listing)) *failed = true;
  work_queue_stop(&storage->commits);
  end_opening(storage, listing.pieces);
  return read;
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
  for (int first = 0; !ended && (first < count || first == 0);) {
    const int end = collect_codes(run, storage, first, count, codes, &ended);
    if (ended) break;
    start_opening(storage, rules);
    // A board whose codes take several passes rereads the filebase for
    // each, from its start.
    file_seek(&run->files.filebase, 0);
    if (scan_filebase_by_code(&run->files, run->record_count, &storage->tallies,
                              &run->scan) != 0) {
      end_opening(storage, 0);
      ended = true;
      break;
    }
    if (!list_conferences(run, storage, first, end, rules, &failed)) {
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

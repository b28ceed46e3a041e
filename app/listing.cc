#include "app/listing.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/input_failures.h"
#include "console/messages.h"
#include "input/area_titles.h"
#include "platform/log_file.h"
#include "platform/process.h"

namespace {

// The scan's progress, as every listing shows it.
constexpr ScanProgress kScanShown = {show_scan_start, show_scan_progress,
                                     show_scan_end};

// A flush and a rename mostly wait for the disk, so more threads than
// processors pay; the disk takes their files together.
constexpr int kPlacingThreads = 32;

// A pass: the conferences from `first` to `end`, whose codes one scan
// counts. `direct`: one conference, counted through its own table, which
// was read and titled before the scan.
struct Pass {
  int first;
  int end;
  bool direct;
};

// The conferences on their way: each prepared conference's reports are a
// piece of the storage's queue, put in place by its threads while this one
// prepares the next, in the storage's slot of the piece's number. Counts
// run over the whole pass; the arrays hold them round.
struct Progress {
  size_t pending;  // conferences with areas, met so far
  size_t shown;    // of them, those shown
  size_t pieces;   // prepared, and published to the queue
  size_t placed;   // of them, those shown
};

// The closing count's slot for the next failure, while fewer than its
// three are named; null after.
CountedFailure* next_named(BoardCount* count) {
  constexpr int kNamed = sizeof count->named / sizeof count->named[0];
  return count->failures < kNamed ? &count->named[count->failures] : nullptr;
}

// Each file's line of a set put in place, in order, up to the first that
// failed, and its failure with the reason, which goes to `failure` when one
// is given. How many were not written (that one and those after).
int show_set_result(const SetResult& result, CountedFailure* failure) {
  for (int i = 0; i < result.count; ++i) {
    const SetResult::File& file = result.files[i];
    switch (file.fate) {
      case FileFate::kUnchanged:
        show_file_unchanged(file.name);
        continue;
      case FileFate::kWritten:
        show_file_written(file.name);
        if (file.in_place) show_rewritten_in_place(file.in_place_reason);
        continue;
      case FileFate::kNotOpened:
        report_open_error(file.name);
        break;
      case FileFate::kNotWritten:
        report_write_error(file.name);
        break;
    }
    report_reason(result.failure_reason);
    if (failure != nullptr) {
      std::snprintf(failure->name, sizeof failure->name, "%s", file.name);
      std::snprintf(failure->reason, sizeof failure->reason, "%s",
                    result.failure_reason);
    }
    break;
  }
  return result.not_written;
}

// The closing count's line, worded by the console from its fields.
void show_count(const BoardCount& count) {
  constexpr int kNamed = sizeof count.named / sizeof count.named[0];
  FailureWords named[kNamed];
  const int named_count = count.failures < kNamed ? count.failures : kNamed;
  for (int i = 0; i < named_count; ++i) {
    named[i] = FailureWords{count.named[i].name, count.named[i].reason};
  }
  const FailureWords ended_by{count.ended_by.name, count.ended_by.reason};
  show_board_count(count.conferences, count.reports, count.not_written,
                   count.keeping, count.unchanged,
                   count.ended ? &ended_by : nullptr, named, named_count,
                   count.failures);
}

// A failed read of input `file`, which ends the listing, as its closing
// count names it.
void note_ended_by(ListingStorage* storage, InputName file, int error) {
  storage->count.ended = true;
  name_read_failure(storage->run.files, file, error, &storage->count.ended_by);
}

// The closing count's totals, once the listing has ended. The count is of
// every listed conference's files (the board's set counted apart). One that
// went to its end counts the conferences as it listed them, since a record may
// have changed since the survey; one that an input ended counts those the
// survey found listed, and the reports it never reached as not written,
// unnamed: the input named first says why they are missing.
void finish_count(BoardCount* count, int listed, int set_files) {
  const int reached = count->conferences;
  if (count->ended && listed > reached) count->conferences = listed;
  count->reports += set_files * count->conferences;
  count->not_written += set_files * (count->conferences - reached);
}

// How far the whole board got, in the closing count's terms, for the line
// a run ended from outside ends with: the files of the conferences shown
// so far, of all the listed conferences' and the board's own. Files left
// unchanged were not written, and are not counted as written.
void count_for_interrupt(const ListingStorage& storage) {
  const BoardCount& count = storage.count;
  const int files = storage.set.count;
  count_board_for_interrupt(
      count.conferences, storage.listed,
      files * count.conferences - count.not_written - count.unchanged,
      files * storage.listed + storage.board_file_count);
}

// Whether a plan's planner wants nothing more of it, which ends the plan
// where it is: there is no one left to tell the rest.
bool planner_wants_no_more(const Selection& selection) {
  if (selection.action != ListingAction::kPlan) return false;
  const ListingPlanner& planner = *selection.planner;
  return planner.wants_no_more != nullptr &&
         planner.wants_no_more(planner.context);
}

ConferenceRead read_into_run(Run* run, int n) {
  return read_conference(&run->files.conference_data, static_cast<int16_t>(n),
                         &run->conference, &run->areas);
}

// The lines that differ between the selections, each decided here.
//
// A conference listed alone is named as soon as its record is read, as
// its run always showed it; the whole board names each conference with
// its totals, once its reports are in place.
bool named_before_scan(const Selection& selection) {
  return !selection.whole_board;
}

}  // namespace

Survey survey(Run* run, const Selection& selection, const SetKinds& set,
              RunFileIdentities* run_files) {
  Survey found{};
  if (!selection.whole_board) {
    found.read = read_into_run(run, selection.conference);
    if (found.read.error != 0) {
      found.outcome = Survey::kReadFailed;
      return found;
    }
    // A number past the records would read as an empty one, which only
    // says "too few areas"; the sysop has mistyped the number or the file.
    if (!found.read.has_record) {
      found.outcome = Survey::kNoRecord;
      return found;
    }
    if (!conference_is_listed(run->areas)) {
      found.outcome = Survey::kTooFewAreas;
      return found;
    }
    found.areas_error = read_area_titles(&run->files, &run->areas);
    if (found.areas_error != 0) {
      found.outcome = Survey::kTitlesFailed;
      return found;
    }
    found.listed = 1;
    found.count = selection.conference + 1;
    found.codes = run->areas.count;
    return found;
  }
  found.records = conference_record_count(&run->files.conference_data);
  found.count = static_cast<int>(listable_conferences(found.records));
  for (int n = 0; n < found.count; ++n) {
    found.read = read_into_run(run, n);
    if (found.read.error != 0) {
      found.outcome = Survey::kReadFailed;
      return found;
    }
    if (selection.action == ListingAction::kPlan) {
      if (planner_wants_no_more(selection)) {
        found.outcome = Survey::kStopped;
        return found;
      }
      const ListingPlanner& planner = *selection.planner;
      found.areas_error =
          planner.record_read(planner.context, run, static_cast<int16_t>(n));
      if (found.areas_error != 0) {
        found.outcome = Survey::kTitlesFailed;
        return found;
      }
    }
    if (conference_is_listed(run->areas)) {
      ++found.listed;
      found.codes += run->areas.count;
      if (run_files != nullptr) {
        run_files_add_set(run_files, n, set, selection.directory);
      }
    }
  }
  return found;
}

int title_from_table(RunFiles* files, AreaTitleTable* titles, bool* read,
                     AreaTable* areas) {
  if (!*read) {
    const int error = read_area_title_table(files, titles);
    if (error != 0) return error;
    *read = true;
  }
  if (!titles->complete) return read_area_titles(files, areas);
  title_areas(*titles, areas);
  return 0;
}

ReportRules run_report_rules(const RunFiles& files, const Outputs& outputs,
                             const RunFileIdentities* run_files) {
  ReportRules rules{};
  rules.separator = files.separator;
  rules.input_count = input_identities(files, rules.inputs);
  keep_own_streams(&rules);
  rules.run_files = run_files;
  rules.keep_unchanged = outputs.keep_unchanged;
  return rules;
}

namespace {

// The survey's lines, as a run shows them: for one conference its name
// once its record is read, or its refusal; for the board how many of its
// conferences are listed. False when the listing ends here, which fails it.
bool show_survey(const Run& run, const Selection& selection,
                 const Survey& found) {
  if (found.outcome == Survey::kReadFailed) {
    report_conference_data_read_error(run.files, found.read.error);
    show_exiting();
    return false;
  }
  if (selection.whole_board) {
    show_processing_all(found.listed, found.count);
    if (found.records > kMostConferences) {
      show_records_not_listed(kMostConferences, found.records - 1);
    }
    return true;
  }
  show_processing_conference(selection.conference,
                             conference_name(run.conference));
  switch (found.outcome) {
    case Survey::kNoRecord:
      show_no_record(selection.conference, found.read.record_count);
      return false;
    case Survey::kTooFewAreas:
      show_too_few_areas();
      return false;
    case Survey::kTitlesFailed:
      report_areas_read_error(run.files, found.areas_error);
      show_exiting();
      return false;
    default:
      return true;
  }
}

// The pass from `first`: for one conference, the table read already; for
// the board, the conferences from `first` whose codes fit the tallies
// together, into the tallies, sized for at most `codes` codes. Every
// conference fits alone. False after a failed read, which is reported.
bool collect_codes(ListingStorage* storage, const Selection& selection,
                   int first, int count, size_t codes,
                   const ListingLimits& limits, Pass* pass) {
  Run* run = &storage->run;
  storage->early_count = 0;
  if (!selection.whole_board) {
    *pass = Pass{selection.conference, selection.conference + 1, true};
    storage->early[storage->early_count++] = selection.conference;
    return true;
  }
  CodeTallies* tallies = &storage->tallies;
  code_tallies_reset(tallies, codes);
  *pass = Pass{first, first, false};
  for (; pass->end < count; ++pass->end) {
    const ConferenceRead read = read_into_run(run, pass->end);
    if (read.error != 0) {
      report_conference_data_read_error(run->files, read.error);
      note_ended_by(storage, InputName::kConferenceData, read.error);
      return false;
    }
    if (!conference_is_listed(run->areas)) continue;
    if (!code_tallies_add_table(tallies, run->areas, limits.most_codes)) break;
    if (storage->early_count < storage->window) {
      storage->early[storage->early_count++] = static_cast<int16_t>(pass->end);
    }
  }
  return true;
}

void open_early(void* storage, size_t piece) {
  auto* listing = static_cast<ListingStorage*>(storage);
  open_reports(listing->early[piece], listing->set, *listing->rules,
               &listing->prepared[piece]);
}

// Opens the reports of the pass's first listed conferences on another
// thread, while this one scans: creating the files took as long as filling
// them, and the scan leaves processors free.
void start_opening(ListingStorage* storage, const ReportRules& rules) {
  storage->rules = &rules;
  work_queue_start(&storage->openers, 1, open_early, storage);
  work_queue_publish(&storage->openers, storage->early_count);
}

// Once the reports of the first `used` early conferences were taken over:
// abandons the rest, which a listing that ended early never filled.
void end_opening(ListingStorage* storage, size_t used) {
  work_queue_stop(&storage->openers);
  for (size_t piece = used; piece < storage->early_count; ++piece) {
    abandon_reports(&storage->prepared[piece]);
  }
  storage->early_count = 0;
}

void put_in_place(void* storage, size_t piece) {
  auto* listing = static_cast<ListingStorage*>(storage);
  put_reports_in_place(&listing->prepared[piece % listing->window]);
}

// Shows the oldest conference not yet shown, once its reports are in
// place, and counts them. Whether they were all written.
bool show_oldest(ListingStorage* storage, const Selection& selection,
                 Progress* progress) {
  const PendingConference& conference =
      storage->pending[progress->shown++ % storage->pending.size()];
  BoardCount* count = &storage->count;
  switch (conference.kind) {
    case PendingConference::kNotListed:
      show_not_listed(conference.number, conference.name);
      return true;
    case PendingConference::kChanged:
      show_processing_conference(conference.number, conference.name);
      report_conference_data_changed(storage->run.files, conference.number);
      // Neither report is written; the count names the first by the words
      // of the reason line above, which tell the sysop to run again.
      if (CountedFailure* named = next_named(count)) {
        report_file_name(conference.number, 0, named->name, sizeof named->name);
        conference_changed_text(conference.number, named->reason,
                                sizeof named->reason);
      }
      ++count->failures;
      ++count->conferences;
      count->not_written += storage->set.count;
      // Its counts were not all made, so the board's would be short.
      storage->board_short = true;
      if (selection.whole_board) count_for_interrupt(*storage);
      return false;
    case PendingConference::kListed:
      break;
  }
  work_queue_wait(&storage->commits, conference.piece);
  ++progress->placed;
  if (!named_before_scan(selection)) {
    show_processing_conference(conference.number, conference.name);
  }
  show_totals(conference.number, conference.totals.bytes,
              conference.totals.files, conference.totals.downloads);
  const PreparedReports& reports =
      storage->prepared[conference.piece % storage->window];
  const SetResult result = reports_result(reports);
  const int not_written = show_set_result(result, next_named(count));
  count->unchanged += result.unchanged;
  ++count->conferences;
  if (not_written != 0) {
    ++count->failures;
    count->not_written += not_written;
  }
  if (selection.whole_board) count_for_interrupt(*storage);
  return not_written == 0;
}

// Shows every conference not yet shown. Whether their reports were all
// written.
bool show_all(ListingStorage* storage, const Selection& selection,
              Progress* progress) {
  bool written = true;
  while (progress->shown < progress->pending) {
    written = show_oldest(storage, selection, progress) && written;
  }
  return written;
}

// Titles the conference at hand from the areas file, read once for the
// whole board into the storage's title table, when its first conference
// is titled (again for each conference only where the file holds more
// codes than the table). The error of a read that failed, or 0.
int title_conference(ListingStorage* storage) {
  Run* run = &storage->run;
  return title_from_table(&run->files, &storage->titles, &storage->titles_read,
                          &run->areas);
}

void keep_name(PendingConference* conference, const ConferenceRecord& record) {
  std::snprintf(conference->name, sizeof conference->name, "%s",
                conference_name(record));
}

// Whether the listing plans its files instead of writing them.
bool planning(const Selection& selection) {
  return selection.action == ListingAction::kPlan;
}

// What became of a conference counted by code, read once more to be listed.
enum class Counted { kCounted, kChanged, kTitlesFailed };

// Takes the counts of the listed conference at hand, read again by code,
// from the pass's tallies, titled first; `*error` is a title read's.
Counted take_counts(ListingStorage* storage, int16_t number, int* error) {
  Run* run = &storage->run;
  // A record changed since its codes were collected may list a code the
  // scan did not count: its reports would show it empty.
  if (!code_tallies_hold_table(&storage->tallies, run->areas)) {
    return Counted::kChanged;
  }
  *error = title_conference(storage);
  if (*error != 0) return Counted::kTitlesFailed;
  code_tallies_hand_out(&storage->tallies, number, &run->areas);
  return Counted::kCounted;
}

// The pass's conferences in turn, each listed conference's set planned and
// measured as the run would open and fill it, and handed to the planner. False
// when an input failed; sets `failed` for a record changed meanwhile, as the
// run fails for it.
bool plan_each(ListingStorage* storage, const Selection& selection,
               const Pass& pass, const ReportRules& rules, bool* failed) {
  Run* run = &storage->run;
  const ListingPlanner& planner = *selection.planner;
  for (int n = pass.first; n < pass.end; ++n) {
    const auto number = static_cast<int16_t>(n);
    if (planner_wants_no_more(selection)) {
      storage->plan_stopped = true;
      return false;
    }
    if (!pass.direct) {
      const ConferenceRead read = read_into_run(run, n);
      if (read.error != 0) {
        report_conference_data_read_error(run->files, read.error);
        note_ended_by(storage, InputName::kConferenceData, read.error);
        return false;
      }
      if (run->areas.count == 0) continue;
    }
    if (!conference_is_listed(run->areas)) continue;
    if (!pass.direct) {
      int error = 0;
      switch (take_counts(storage, number, &error)) {
        case Counted::kCounted:
          break;
        case Counted::kChanged:
          report_conference_data_changed(run->files, number);
          ++storage->count.conferences;
          *failed = true;
          continue;
        case Counted::kTitlesFailed:
          report_areas_read_error(run->files, error);
          note_ended_by(storage, InputName::kAreas, error);
          return false;
      }
    }
    ++storage->count.conferences;
    run->totals = sum_totals(run->areas);
    const ConferenceView view{number, conference_name(run->conference),
                              &run->areas, run->totals};
    PlannedSet* planned = &storage->planned;
    plan_conference_set(number, storage->set, rules, &planned->plans);
    OldFiles old{&planned->plans, rules.directory, {}};
    measure_conference_set(view, storage->set, rules.separator, &storage->room,
                           planned->sizes,
                           rules.keep_unchanged ? &old : nullptr);
    std::copy(std::begin(old.unchanged), std::end(old.unchanged),
              std::begin(planned->unchanged));
    if (storage->board_measure.kinds.count > 0) {
      measure_board_row(view, &storage->board_measure);
    }
    planner.reached(planner.context, run, number, planned);
  }
  return true;
}

// Prepares the pass's conferences in turn, showing those before as room is
// needed. False when an input failed: it is reported once every conference
// before it is shown.
bool list_each(ListingStorage* storage, const Selection& selection,
               const Pass& pass, const ReportRules& rules, Progress* progress,
               bool* failed) {
  Run* run = &storage->run;
  for (int n = pass.first; n < pass.end; ++n) {
    const auto number = static_cast<int16_t>(n);
    // A conference counted by code is read once more, here, for its name
    // and codes; what the scan counted is checked against them below.
    if (!pass.direct) {
      const ConferenceRead read = read_into_run(run, n);
      if (read.error != 0) {
        if (!show_all(storage, selection, progress)) *failed = true;
        report_conference_data_read_error(run->files, read.error);
        note_ended_by(storage, InputName::kConferenceData, read.error);
        return false;
      }
      if (run->areas.count == 0) continue;
    }
    const bool listed = conference_is_listed(run->areas);
    // Room for it: the oldest are shown, which frees their slots.
    while (progress->pending - progress->shown == storage->pending.size() ||
           (listed && progress->pieces - progress->placed == storage->window)) {
      if (!show_oldest(storage, selection, progress)) *failed = true;
    }
    PendingConference& pending =
        storage->pending[progress->pending % storage->pending.size()];
    pending.number = number;
    pending.kind =
        listed ? PendingConference::kListed : PendingConference::kNotListed;
    if (!named_before_scan(selection)) keep_name(&pending, run->conference);
    ++progress->pending;
    if (!listed) continue;
    if (!pass.direct) {
      int error = 0;
      const Counted counted = take_counts(storage, number, &error);
      if (counted == Counted::kChanged) {
        pending.kind = PendingConference::kChanged;
        continue;
      }
      if (counted == Counted::kTitlesFailed) {
        // Shown where its own run shows it: after what came before, and
        // after its name.
        --progress->pending;
        if (!show_all(storage, selection, progress)) *failed = true;
        show_processing_conference(number, conference_name(run->conference));
        report_areas_read_error(run->files, error);
        note_ended_by(storage, InputName::kAreas, error);
        return false;
      }
    }
    run->totals = sum_totals(run->areas);
    pending.totals = run->totals;
    const ConferenceView view{number, conference_name(run->conference),
                              &run->areas, run->totals};
    if (selection.whole_board) add_board_row(view, &storage->board);
    pending.piece = progress->pieces;
    PreparedReports* reports =
        &storage->prepared[pending.piece % storage->window];
    const bool early = pending.piece < storage->early_count;
    if (early) work_queue_wait(&storage->openers, pending.piece);
    if (early && storage->early[pending.piece] == number) {
      fill_reports(view, reports);
    } else {
      // A conference data file changed since it was first read can put
      // another conference here than the one opened early.
      if (early) abandon_reports(reports);
      prepare_reports(view, storage->set, rules, reports);
    }
    work_queue_publish(&storage->commits, ++progress->pieces);
  }
  return true;
}

// Lists the pass's conferences, whose codes were counted. Sets `failed`
// when a report was not written; false when an input failed, which ends
// the listing.
bool list_pass(ListingStorage* storage, const Selection& selection,
               const Pass& pass, int listed, const ReportRules& rules,
               bool* failed) {
  if (planning(selection)) {
    return plan_each(storage, selection, pass, rules, failed);
  }
  Progress progress{};
  // One conference alone needs one thread, and is spared starting more.
  const int threads = listed < 1                 ? 1
                      : listed < kPlacingThreads ? listed
                                                 : kPlacingThreads;
  work_queue_start(&storage->commits, threads, put_in_place, storage);
  const bool read =
      list_each(storage, selection, pass, rules, &progress, failed);
  if (!show_all(storage, selection, &progress)) *failed = true;
  work_queue_stop(&storage->commits);
  end_opening(storage, progress.pieces);
  return read;
}

// The board's set, after the last conference: ended, put in place and
// shown under the board's totals, or abandoned when the listing ended
// early or a record changed meanwhile (`short_counted`), its files counted
// as not written and their old files kept. Whether all were written.
bool write_board_files(ListingStorage* storage, bool short_counted) {
  BoardSet* board = &storage->board;
  BoardCount* count = &storage->count;
  count->reports += board->files.count;
  if (short_counted || board->conferences == 0) {
    abandon_board_files(board);
    count->not_written += board->files.count;
    return false;
  }
  end_board_files(board);
  show_board_totals(board->totals.bytes, board->totals.files,
                    board->totals.downloads, board->conferences);
  put_board_files_in_place(board);
  const SetResult result = board_files_result(*board);
  const int not_written = show_set_result(result, next_named(count));
  count->unchanged += result.unchanged;
  if (not_written == 0) return true;
  ++count->failures;
  count->not_written += not_written;
  return false;
}

}  // namespace

namespace {

// Each file on its way holds up to four descriptors: the directory it is
// made in, the old file it replaces (held by its path, so that the rename
// replaces the file that was checked), the new file, and the set's own
// hold of the old file, which the files after it are compared with.
constexpr long kPerFile = 4;
// The old file is opened once more, for a moment, to give its attributes
// to the new one.
constexpr long kAttributes = 1;
// The log's descriptor, counted where no log is open yet: the check opens
// none, and must not pass where a run with --log would fall short.
constexpr long kLog = 1;
// A window wider than one conference keeps this many spare beyond what is
// counted, as the margin a run has always had.
constexpr long kSpare = 8;
// However many files a set holds, no more than the reports of a whole
// window are on their way: each holds its replacement's record, a few
// pages, and the disk takes them together as well at that many.
constexpr long kFilesInFlight = 2 * static_cast<long>(kBoardWindow);

long files_needed(long files) { return kPerFile * files + kAttributes; }

}  // namespace

OpenFileRoom open_file_room(long limit, int set_files, int board_files,
                            bool log_open) {
  OpenFileRoom room{};
  room.limit = limit;
  room.needed = files_needed(set_files + board_files) + (log_open ? 0 : kLog);
  // Enough to size the widest window, and to tell a limit that falls short.
  const long widest =
      files_needed(kFilesInFlight + board_files) + kLog + kSpare;
  room.free = free_descriptors(room.limit, widest);
  room.needed_limit = open_file_limit_for(room.needed);
  return room;
}

size_t listing_window(long free_descriptors, int set_files, int board_files) {
  // The board's set, open from the first conference to the last, is taken
  // off before the conferences'.
  const long per_conference = kPerFile * (set_files < 1 ? 1 : set_files);
  const long room = (free_descriptors - kAttributes - kLog - kSpare -
                     kPerFile * board_files) /
                    per_conference;
  const long most = kFilesInFlight / (set_files < 2 ? 2 : set_files);
  const long window = room < most ? room : most;
  if (window < 1) return 1;
  return static_cast<size_t>(window);
}

int list_conferences(ListingStorage* storage, const char* program_path,
                     const Selection& selection, const ListingLimits& limits) {
  Run* run = &storage->run;
  storage->count = BoardCount{};
  storage->titles_read = false;
  storage->plan_stopped = false;
  // A plan is told what a run would show, and shows none of the run's own
  // lines; the inputs' failures show on the console all the same.
  const bool plan = planning(selection);
  const ListingPlanner* planner = selection.planner;
  if (open_inputs_shown(&run->files, program_path) != 0) {
    if (plan) {
      planner->not_opened(planner->context, run->files);
    } else {
      show_exiting();
    }
    return 1;
  }
  if (plan) planner->opened(planner->context, run->files);
  // A plan that nobody wants the rest of ends at once, telling nothing
  // more: no input is read for it.
  const auto stopped = [&]() {
    close_inputs_shown(&run->files);
    return 1;
  };
  if (planner_wants_no_more(selection)) return stopped();
  // Ends a listing that is refused before it lists: the plan is told.
  const auto refused = [&]() {
    if (plan) {
      planner->ended(planner->context, run, true);
    } else {
      show_exiting();
    }
    close_inputs_shown(&run->files);
    return 1;
  };
  // Measured first, before anything of the conference is shown: a record
  // appended later is read to the file's end all the same, but the
  // progress line's count is the filebase as the run found it.
  run->record_count = filebase_record_count(&run->files.filebase);
  // A filebase without a record lists every area as empty: a board whose
  // filebase was cut or not yet written would lose all its reports to
  // tables of zeros. Refused before anything is read or written.
  if (run->record_count == 0) {
    if (plan) {
      planner->filebase_empty(planner->context, run->files);
    } else {
      report_filebase_empty(run->files);
    }
    return refused();
  }
  // What spoils every report but does not stop them: said here, where it
  // is found, and the run fails for it once its reports are written, so
  // that a nightly job's mail carries it.
  const InputWarnings warnings = find_input_warnings(run->files);
  if (warnings.areas_error != 0) {
    report_areas_read_error(run->files, warnings.areas_error);
    return refused();
  }
  if (plan) {
    planner->input_warnings(planner->context, warnings);
  } else {
    show_input_warnings(warnings);
  }
  const bool warned = count_input_warnings(warnings) > 0;
  storage->set = conference_set(selection.outputs, selection.whole_board);
  const SetKinds board =
      selection.whole_board ? board_set(selection.outputs) : SetKinds{};
  // Every file the board's run writes, by the file its name leads to now,
  // so that no two of them are one file, whatever their sets.
  run_files_reset(&storage->run_files);
  const Survey found =
      survey(run, selection, storage->set, &storage->run_files);
  if (found.outcome == Survey::kStopped) return stopped();
  if (plan) {
    if (found.outcome == Survey::kReadFailed) {
      report_conference_data_read_error(run->files, found.read.error);
    } else if (found.outcome == Survey::kTitlesFailed) {
      report_areas_read_error(run->files, found.areas_error);
    }
    planner->surveyed(planner->context, run, found);
    if (found.outcome != Survey::kListed) {
      planner->ended(planner->context, run, true);
      close_inputs_shown(&run->files);
      return 1;
    }
  } else if (!show_survey(*run, selection, found)) {
    close_inputs_shown(&run->files);
    return 1;
  }
  const int listed = found.listed;
  const int count = found.count;
  // Of the listed conferences, each counted where listed.
  const size_t codes = found.codes;
  if (selection.whole_board) {
    run_files_add_set(&storage->run_files, kBoardSetNumber, board,
                      selection.directory);
    run_files_sort(&storage->run_files);
  }
  storage->listed = listed;
  storage->board_file_count = board.count;
  // A plan opens no file, so it needs no window; its planner weighs the
  // limit as the run would meet it. A run's files are on their way with
  // those of the board's set: a limit too low for even one conference at a
  // time would fail the run midway, at whichever file it ran out, so it is
  // refused here, before any report is touched.
  storage->window = 1;
  if (!plan) {
    const OpenFileRoom room =
        open_file_room(raise_open_file_limit(), storage->set.count, board.count,
                       log_file_is_open());
    if (listed > 0 && open_files_short(room)) {
      report_open_files_short(room.needed_limit, room.limit);
      return refused();
    }
    storage->window =
        listing_window(room.free, storage->set.count, board.count);
  }
  if (selection.whole_board && !plan) {
    prepare_board_interrupted_line(selection.outputs.keep_unchanged);
    count_for_interrupt(*storage);
  }

  ReportRules rules =
      run_report_rules(run->files, selection.outputs,
                       selection.whole_board ? &storage->run_files : nullptr);
  rules.directory = selection.directory;
  storage->count.keeping = rules.keep_unchanged;
  storage->board_short = false;
  storage->board.files.count = 0;
  storage->board.files.opened = 0;
  storage->board_measure.kinds.count = 0;
  if (!plan) {
    remove_stale_reports(selection.directory);
    if (board.count > 0 && listed > 0) {
      open_board_files(board, rules, &storage->board);
    }
  } else if (board.count > 0 && listed > 0) {
    // Measured as the run streams them, for the limits they meet.
    measure_board_begin(board, rules, &storage->board_measure);
  }

  bool failed = false;
  bool ended = false;  // by an input that failed
  const int start = selection.whole_board ? 0 : selection.conference;
  for (int first = start; !ended && (first < count || first == start);) {
    Pass pass{};
    if (!collect_codes(storage, selection, first, count, codes, limits,
                       &pass)) {
      ended = true;
      break;
    }
    if (planner_wants_no_more(selection)) {
      storage->plan_stopped = true;
      ended = true;
      break;
    }
    if (!plan) start_opening(storage, rules);
    // A board whose codes take several passes rereads the filebase for
    // each, from its start.
    file_seek(&run->files.filebase, 0);
    const ScanInto into = pass.direct
                              ? ScanInto{&run->areas, nullptr, false}
                              : ScanInto{nullptr, &storage->tallies, false};
    const ScanResult scanned =
        scan_filebase(&run->files.filebase, run->record_count, into, &run->scan,
                      limits.sharing, plan ? nullptr : &kScanShown);
    run->records_read = scanned.records;
    if (scanned.error != 0) {
      report_filebase_read_error(run->files, scanned.error);
      note_ended_by(storage, InputName::kFilebase, scanned.error);
      if (!plan) end_opening(storage, 0);
      ended = true;
      break;
    }
    if (!list_pass(storage, selection, pass, listed, rules, &failed)) {
      ended = true;
      break;
    }
    if (pass.end == first) break;  // an empty board: one scan, nothing listed
    first = pass.end;
  }
  // Conferences listed when the board was surveyed that were no longer
  // listed once reached (records cut off or edited meanwhile) kept their
  // old reports: the run did not write them, and says so rather than
  // count only those it reached as the whole board.
  const int missing = listed - storage->count.conferences;
  if (selection.whole_board && !ended && missing > 0) {
    report_listed_conferences_changed(run->files, missing,
                                      &storage->count.ended_by);
    storage->count.ended = true;
    failed = true;
  }
  if (storage->plan_stopped) return stopped();
  if (plan) {
    // The board's own files after its last conference, as the run writes
    // them, where it has a conference to list.
    if (!ended && board.count > 0 && listed > 0) {
      PlannedSet* planned = &storage->planned;
      plan_board_set(board, rules, &planned->plans);
      measure_board_end(&storage->board_measure, planned->plans, planned->sizes,
                        planned->unchanged);
      planner->board_planned(planner->context, *planned);
    }
    planner->ended(planner->context, run, ended || failed);
    close_inputs_shown(&run->files);
    return ended || failed ? 1 : 0;
  }
  close_inputs_shown(&run->files);
  if (!ended && listed == 0) show_none_listed();
  if (storage->board.files.count > 0 &&
      !write_board_files(storage, ended || storage->board_short)) {
    failed = true;
  }
  // The whole board's one line of what it wrote, just above its last, so
  // that the tail of a night's log says it, whenever the listing began
  // with a conference to list; a single run's failure is the line above its
  // end already.
  if (selection.whole_board && listed > 0) {
    finish_count(&storage->count, listed, storage->set.count);
    show_count(storage->count);
  }
  if (ended || failed || listed == 0) {
    show_exiting();
    return 1;
  }
  show_completed();
  return warned ? 1 : 0;
}

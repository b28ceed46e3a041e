#include "app/check.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/check_findings.h"
#include "app/input_failures.h"
#include "console/findings.h"
#include "console/messages.h"
#include "console/words.h"
#include "input/area_titles.h"
#include "input/conference.h"
#include "input/input_findings.h"
#include "input/record_layout.h"
#include "platform/process.h"
#include "platform/standard_output.h"
#include "report/planned_totals.h"
#include "report/report_files.h"
#include "report/set_limits.h"

namespace {

// The check's text goes to standard output in pieces, gathered here and
// written at the end of each say() and of each line: however long a path
// in it, a line reaches its end whole.
struct StandardOutputWords {
  char pending[4096];
  size_t used;
};
StandardOutputWords g_out;

void flush_words() {
  if (g_out.used == 0) return;
  g_out.pending[g_out.used] = '\0';
  g_out.used = 0;
  // A reader that has gone (`fylox --check | head`) wants no more: the
  // rest is left unsaid, as a filter leaves it.
  if (standard_output_reader_gone()) return;
  standard_output_write(g_out.pending);
}

void gather(void* /*to*/, const char* text, size_t length) {
  const bool line_ends = length > 0 && text[length - 1] == '\n';
  while (length > 0) {
    if (g_out.used == sizeof g_out.pending - 1) flush_words();
    const size_t room = sizeof g_out.pending - 1 - g_out.used;
    const size_t now = length < room ? length : room;
    std::memcpy(g_out.pending + g_out.used, text, now);
    g_out.used += now;
    text += now;
    length -= now;
  }
  if (line_ends) flush_words();
}

constexpr Words kOut = {gather, nullptr};

// One piece of output: the words around a value, which the functions below
// give whole.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void say(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  words_vformat(kOut, format, arguments);
  va_end(arguments);
  flush_words();
}

// Code page 437 text from the board's files, shown as UTF-8 glyphs, every
// byte as one character, so that nothing in it can act on a terminal.
void say_cp437(std::string_view text) {
  cp437_words(text, kOut);
  flush_words();
}

// `text` in double quotes, so that its blanks can be seen.
void say_quoted(std::string_view text) {
  quoted_cp437_words(text, kOut);
  flush_words();
}

// "No warnings." when nothing fails the check, with how many notes it made
// where it made any.
void say_verdict(int warnings, int notes) {
  if (warnings > 0) return;
  if (notes == 0) {
    say("No warnings.\n");
  } else {
    say("No warnings, %d %s.\n", notes, notes == 1 ? "note" : "notes");
  }
}

// The room a run's files of `set_files` a conference and `board_files`
// the board's would have: the limit raised as a run raises it, with the
// inputs open as a run has them (no log: a run with one needs one fewer).
OpenFileRoom run_open_file_room(int set_files, int board_files) {
  return open_file_room(raise_open_file_limit(), set_files, board_files, false);
}

// The inputs as the check found them on disk, ahead of what it read there.
void say_inputs(const RunFiles& files) {
  const struct {
    const char* label;
    const char* path;
  } inputs[] = {
      {"Configuration:       ", files.configuration_path},
      {"Areas file:          ", files.areas_path},
      {"Conference data file:", files.conference_data_path},
      {"Filebase:            ", files.filebase_path},
  };
  for (const auto& input : inputs) {
    char found[kPathCapacity];
    file_found_path(input.path, found, sizeof found);
    say("%s ", input.label);
    say_cp437(found);
    say("\n");
  }
  say("\n");
}

// Reads conference `n` of the board into `run` (its record and areas);
// false after a failed read, which is shown as a run shows it.
bool read_board_conference(Run* run, int64_t n) {
  const ConferenceRead read =
      read_conference(&run->files.conference_data, static_cast<int16_t>(n),
                      &run->conference, &run->areas);
  if (read.error == 0) return true;
  report_conference_data_read_error(run->files, read.error);
  return false;
}

// The filebase's codes that no conference lists, largest first: files that
// no report will ever show. Every conference record is read for its codes.
int say_codes_of_no_conference(Run* run, CodeTallies* tallies,
                               const ListingLimits& limits) {
  code_tallies_reset(tallies, limits.most_codes);
  file_seek(&run->files.filebase, 0);
  const int64_t records = filebase_record_count(&run->files.filebase);
  const ScanResult scanned =
      scan_filebase(&run->files.filebase, records,
                    ScanInto{nullptr, tallies, true}, &run->scan);
  if (scanned.error != 0) {
    report_filebase_read_error(run->files, scanned.error);
    return 1;
  }
  const int64_t conferences = listable_conferences(
      conference_record_count(&run->files.conference_data));
  AreaTable& table = run->areas;
  for (int64_t n = 0; n < conferences; ++n) {
    if (!read_board_conference(run, n)) return 1;
    code_tallies_claim(tallies, table);
  }
  say_unclaimed_codes(*tallies, kOut);
  return 0;
}

// What the check of the whole board keeps while the listing plans it.
struct BoardCheck {
  ListingStorage* storage;
  InputWarnings input_warnings;  // as the listing found them
  bool headed;                   // the table's head was said
  bool surveyed;                 // the survey went through
  int warnings;                  // what a run refuses or warns of
  int notes;                     // what a sysop may mean
  int listed;
  int one_area;
  int no_area;
  int64_t codes;
  PlannedTotals reports;
  LimitsSeen seen;
};

BoardCheck* board_check(void* context) {
  return static_cast<BoardCheck*>(context);
}

// The count of records and the head of the table, once, before its first
// line.
void say_board_head(BoardCheck* check, Run* run) {
  if (check->headed) return;
  check->headed = true;
  say("%" PRId64 " conference records\n\n",
      conference_record_count(&run->files.conference_data));
  say(" conf  areas  titled  untitled  listed         name\n");
}

// One line a conference, for grep and the eye, as the survey reads its
// record; what a conference has to be warned about follows its line. A
// conference --all leaves out is not the board's fault, since --all goes on
// without it: its line says why, and the check does not fail for it. Each
// is titled from the listing's table, as the run titles it.
int board_record_read(void* context, Run* run, int16_t n) {
  BoardCheck* check = board_check(context);
  ListingStorage* storage = check->storage;
  say_board_head(check, run);
  AreaTable& table = run->areas;
  if (table.count > 0) {
    const int error = title_from_table(&run->files, &storage->titles,
                                       &storage->titles_read, &table);
    if (error != 0) return error;
  }
  const size_t titled = area_table_titled(table);
  const bool is_listed = conference_is_listed(table);
  const char* why = "yes";
  if (!is_listed) {
    why = table.count == 0 ? "no: no area" : "no: one area";
    ++(table.count == 0 ? check->no_area : check->one_area);
  }
  say("%5d  %5d  %6d  %8d  %-13s  ", n, static_cast<int>(table.count),
      static_cast<int>(titled), static_cast<int>(table.count - titled), why);
  say_cp437(conference_name(run->conference));
  say("\n");
  if (!is_listed) return 0;
  ++check->listed;
  check->codes += static_cast<int64_t>(table.count);
  // Its slots are noted as its own check notes them, under its line,
  // and so is a conference with nothing titled; its areas-file lines are
  // noted once for every conference they concern, after the table; its
  // untitled codes are listed below.
  check->notes += say_slot_findings(run->conference, table, n, kOut);
  check->notes += say_nothing_titled(table, n, kOut);
  gather_area_line_notes(&run->files.areas, table, n,
                         &check->storage->line_notes);
  code_tallies_add_untitled(&check->storage->untitled, table);
  return 0;
}

// After the table: the notes about areas-file lines, the inputs, and the
// head of the report side, which the conferences' plans follow.
void board_surveyed(void* context, Run* run, const Survey& found) {
  BoardCheck* check = board_check(context);
  // A failed read is shown as a run shows it, and ends the check.
  if (found.outcome != Survey::kListed) return;
  check->surveyed = true;
  say_board_head(check, run);
  // The last conferences' areas-file notes, found now in one reading.
  area_line_notes_finish(&check->storage->line_notes, &run->files.areas);
  const InputFaults faults =
      find_input_faults(&run->files, check->input_warnings);
  if (found.records > kMostConferences || input_warning_count(faults) > 0 ||
      input_note_count(faults) > 0 || check->storage->line_notes.count > 0 ||
      check->storage->line_notes.not_kept > 0 || check->listed == 0) {
    say("\n");
  }
  check->notes += say_area_line_notes(&check->storage->line_notes, kOut);
  check->warnings += say_input_faults(run->files, faults, kOut);
  check->notes += input_note_count(faults);
  check->notes += say_records_past_numbers(found.records, kOut);
  if (check->listed == 0) {
    ++check->warnings;
    say("warning: no conference has two or more areas, so --all lists none "
        "and fails\n");
    return;
  }
  // The report side: what --all would do with each listed conference's
  // files, as the listing plans them by the rules it writes by, each file
  // by the file its name leads to now.
  say("\nReports of the %d listed conferences, as --all would write them:\n",
      check->listed);
  check->seen = limits_now();
}

// A listed conference's set, as --all would write it: its refusals said,
// its files' sizes, from the counts of the listing's scan, held against
// the limits.
void board_reached(void* context, Run* /*run*/, int16_t /*number*/,
                   const PlannedSet* set) {
  BoardCheck* check = board_check(context);
  check->warnings += say_refused_alone(set->plans, "--all", kOut);
  add_planned_totals(set->plans, &check->reports);
  add_set_limits(set->plans, set->sizes, &check->seen, set->unchanged);
}

// Then the board's own files, after the last conference as --all writes
// them, held against the limits as a set of their own.
void board_planned(void* context, const PlannedSet& set) {
  BoardCheck* check = board_check(context);
  check->warnings += say_refused_alone(set.plans, "a run", kOut);
  add_planned_totals(set.plans, &check->reports);
  add_set_limits(set.plans, set.sizes, &check->seen, set.unchanged);
}

// The report side summed up, the board's totals and the verdict, then the
// untitled codes as lines to complete. An input that failed, shown as a run
// shows it, ends the check where it failed.
void board_ended(void* context, Run* /*run*/, bool failed) {
  BoardCheck* check = board_check(context);
  if (!check->surveyed || failed) return;
  if (check->listed > 0) {
    check->warnings += say_planned_totals(check->reports, kOut);
    const ListingStorage& storage = *check->storage;
    check->warnings += say_limits(
        check->seen,
        run_open_file_room(storage.set.count, storage.board_file_count),
        "--all", kOut);
  }
  // Untitled codes are counted as the lines below list them: each code
  // once, however many conferences list it.
  const int untitled_codes =
      static_cast<int>(code_tallies_code_count(check->storage->untitled));
  const int shown = check->listed + check->one_area + check->no_area;
  say("\nBoard: %d conferences, %d listed, %d left out (%d of one "
      "area, %d of none)\n       %" PRId64
      " area codes in listed conferences, %d untitled %s\n",
      shown, check->listed, check->one_area + check->no_area, check->one_area,
      check->no_area, check->codes, untitled_codes,
      untitled_codes == 1 ? "code" : "codes");
  say_verdict(check->warnings, check->notes);
  say_untitled_codes(check->storage->untitled, kOut);
}

void board_filebase_empty(void* context, const RunFiles& /*files*/) {
  say_empty_filebase(kOut);
  ++board_check(context)->warnings;
}

void board_input_warnings(void* context, const InputWarnings& warnings) {
  board_check(context)->input_warnings = warnings;
}

// What the check of one conference keeps while the listing plans it.
struct ConferenceCheck {
  ListingStorage* storage;
  ListingLimits limits;
  int16_t number;
  InputWarnings warnings;  // as the listing found them
  bool tabled;             // the conference's sections were said
  int status;              // 1 when the check warned
};

// The conference's sections, from its slots to its filebase records: its
// areas as titled and counted, what a run would do with its set (`set`,
// null where a run refuses the conference), the warnings and the notes.
void say_conference(ConferenceCheck* check, Run* run, const PlannedSet* set) {
  const int16_t conference_number = check->number;
  AreaTable& table = run->areas;
  const size_t listed = area_table_titled(table);
  say("Conference %d: ", conference_number);
  say_cp437(conference_name(run->conference));
  say("\n%d area %s: %d listed, %d not listed\n\n",
      static_cast<int>(table.count), table.count == 1 ? "code" : "codes",
      static_cast<int>(listed), static_cast<int>(table.count - listed));
  say(" slot  code    title                                listed   files\n");
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    say("%5d  ", static_cast<int>(i + 1));
    say_quoted(entry.code);
    say("  ");
    const std::string_view title =
        area_is_titled(entry) ? entry.title : "(no title)";
    say_cp437(title);
    say("%*s  %-6s %7" PRId64 "\n",
        static_cast<int>(kAreaTitleLength - title.size()), "",
        area_is_titled(entry) ? "yes" : "no", entry.files);
  }

  // What the run would do with the reports, only where it writes them.
  if (set != nullptr) say_report_plans(set->plans, kOut);

  say("\n");
  const InputFaults faults = find_input_faults(&run->files, check->warnings);
  int warnings = say_input_faults(run->files, faults, kOut);
  int notes = input_note_count(faults);
  warnings += say_refusal(conference_number, table, kOut);
  if (set != nullptr) {
    warnings += say_refused_reports(set->plans, "a run", kOut);
    // The files as the run would build them, from the counts above.
    LimitsSeen seen = limits_now();
    add_set_limits(set->plans, set->sizes, &seen, set->unchanged);
    warnings += say_limits(seen, run_open_file_room(set->plans.count, 0),
                           "a run", kOut);
  }
  notes += say_slot_findings(run->conference, table, -1, kOut);
  notes += say_area_line_findings(&run->files.areas, table, kOut);
  // Titles are advice only where the conference is listed at all.
  notes += say_nothing_titled(table, -1, kOut);
  say_verdict(warnings, notes);
  say_untitled_entries(table, kOut);

  int64_t in_areas = 0;
  int64_t in_listed = 0;
  for (size_t i = 0; i < table.count; ++i) {
    in_areas += table.entries[i].files;
    if (area_is_titled(table.entries[i])) in_listed += table.entries[i].files;
  }
  say("\nFilebase: %" PRId64 " records, %" PRId64
      " of them in this conference's areas, %" PRId64 " in its listed areas\n",
      run->records_read, in_areas, in_listed);
  check->tabled = true;
  // A warning fails the check, so that it can guard a nightly job.
  if (warnings > 0) check->status = 1;
}

ConferenceCheck* conference_check(void* context) {
  return static_cast<ConferenceCheck*>(context);
}

// A reader that has gone (`fylox --check | head`) is told nothing more, so
// the check reads nothing more for it and ends, failed, as a filter ends.
bool check_reader_gone(void* /*context*/) {
  return standard_output_reader_gone();
}

void check_not_opened(void* /*context*/, const RunFiles& files) {
  say_configuration_mark(files.configuration_path, kOut);
}

void check_opened(void* /*context*/, const RunFiles& files) {
  say_inputs(files);
}

void check_filebase_empty(void* context, const RunFiles& /*files*/) {
  say_empty_filebase(kOut);
  conference_check(context)->status = 1;
}

void check_input_warnings(void* context, const InputWarnings& warnings) {
  conference_check(context)->warnings = warnings;
}

// The survey of the conference, which the run refuses unless it is listed.
// A conference of too few areas is checked all the same, titled and
// counted here, so that the sysop sees what it holds.
void check_surveyed(void* context, Run* run, const Survey& found) {
  ConferenceCheck* check = conference_check(context);
  switch (found.outcome) {
    case Survey::kNoRecord: {
      char text[160];
      no_record_text(check->number, found.read.record_count, text, sizeof text);
      say("%s.\n", text);
      return;
    }
    case Survey::kTooFewAreas: {
      // Nobody reads on: the scan would be for no one.
      if (standard_output_reader_gone()) return;
      const int error = read_area_titles(&run->files, &run->areas);
      if (error != 0) {
        report_areas_read_error(run->files, error);
        return;
      }
      file_seek(&run->files.filebase, 0);
      const ScanResult scanned =
          scan_filebase(&run->files.filebase, run->record_count,
                        ScanInto{&run->areas, nullptr, false}, &run->scan,
                        check->limits.sharing);
      run->records_read = scanned.records;
      if (scanned.error != 0) {
        report_filebase_read_error(run->files, scanned.error);
        return;
      }
      say_conference(check, run, nullptr);
      return;
    }
    case Survey::kListed:
    case Survey::kReadFailed:    // shown as a run shows it
    case Survey::kTitlesFailed:  // shown as a run shows it
    case Survey::kStopped:       // the listing tells nothing of it
      return;
  }
}

void check_reached(void* context, Run* run, int16_t /*number*/,
                   const PlannedSet* set) {
  say_conference(conference_check(context), run, set);
}

// After the conference, the filebase's codes that no conference lists.
void check_ended(void* context, Run* run, bool /*failed*/) {
  ConferenceCheck* check = conference_check(context);
  if (!check->tabled || standard_output_reader_gone()) return;
  if (say_codes_of_no_conference(run, &check->storage->tallies,
                                 check->limits) != 0) {
    check->status = 1;
  }
}

// What the listing tells each check, in ListingPlanner's order; the
// context is given at the start.
constexpr ListingPlanner kConferencePlanner = {
    nullptr,
    check_not_opened,
    check_opened,
    check_filebase_empty,
    check_input_warnings,
    nullptr,  // one conference has no board-wide survey
    check_surveyed,
    check_reached,
    nullptr,  // nor a board's set
    check_ended,
    check_reader_gone};

constexpr ListingPlanner kBoardPlanner = {nullptr,
                                          check_not_opened,
                                          check_opened,
                                          board_filebase_empty,
                                          board_input_warnings,
                                          board_record_read,
                                          board_surveyed,
                                          board_reached,
                                          board_planned,
                                          board_ended,
                                          check_reader_gone};

// Lists `selection` as a plan, told to `planner` over `context`: the
// run's own flow, with nothing written.
int list_as_plan(ListingStorage* storage, const char* program_path,
                 Selection selection, const ListingLimits& limits,
                 ListingPlanner planner, void* context) {
  planner.context = context;
  selection.action = ListingAction::kPlan;
  selection.planner = &planner;
  return list_conferences(storage, program_path, selection, limits);
}

// The check of the whole board, as the listing plans it.
int check_board(ListingStorage* storage, const char* program_path,
                const Selection& selection, const ListingLimits& limits) {
  BoardCheck check{};
  check.storage = storage;
  code_tallies_reset(&storage->untitled);
  area_line_notes_reset(&storage->line_notes);
  const int listed = list_as_plan(storage, program_path, selection, limits,
                                  kBoardPlanner, &check);
  // A warning fails the check, so that it can guard a nightly job.
  return listed != 0 || check.warnings > 0 ? 1 : 0;
}

// The check of one conference, as the listing plans it.
int check_conference(ListingStorage* storage, const char* program_path,
                     const Selection& selection, const ListingLimits& limits) {
  ConferenceCheck check{storage, limits, selection.conference, {}, false, 0};
  const int listed = list_as_plan(storage, program_path, selection, limits,
                                  kConferencePlanner, &check);
  return listed != 0 || check.status != 0 ? 1 : 0;
}

}  // namespace

int run_check(ListingStorage* storage, const char* program_path,
              const Selection& selection, const ListingLimits& limits) {
  const int status =
      selection.whole_board
          ? check_board(storage, program_path, selection, limits)
          : check_conference(storage, program_path, selection, limits);
  // The check's only work is its text, so text that could not be written
  // is a failure.
  return standard_output_failed() ? 1 : status;
}

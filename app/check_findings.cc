/*
 * Turns findings, tallies and plans worked out elsewhere into finished lines of text, sent through
 * the `Words` the caller passes in. Most lines go through say_line, which puts a mark, runs a
 * callback for the wording and ends the line; the wording itself comes from the *_words functions.
 * Nothing is kept here between calls: notes about areas-file lines for a whole board build up in
 * the caller's AreaLineNotes, gathered per conference first and said together afterwards. The int
 * results count warnings or notes, so a new line that matters to the verdict must also reach the
 * count its function returns.
 */
#include "app/check_findings.h"

#include <string_view>

#include "app/input_failures.h"
#include "console/findings.h"
#include "console/messages.h"
#include "input/record_layout.h"

namespace {

// The words of `finding`, after the mark and the conferences it concerns.
void area_line_finding_words(const AreaLineFinding& finding, const Words& out) {
  const std::string_view text = finding.text;
  // The finding keeps its parts as spans of its own text, so each is resolved against `text`
  // before any wording is chosen.
  const std::string_view title = span_of(text, finding.title);
  const std::string_view word = span_of(text, finding.word);
  const std::string_view meant_title = span_of(text, finding.meant_title);
  const char* code = finding.code.text;
  const int line = finding.line;
  // There is no default case: a kind added to the enum without a case here would come out as a
  // bare "note: " line with no words.
  switch (finding.kind) {
    case AreaLineFinding::kLeadingBlank:
      line_starts_with_blank_words(line, text, finding.read_code.text, code,
                                   meant_title, out);
      break;
    case AreaLineFinding::kControlAfterCode:
      line_code_ends_in_control_words(line, text, word, code, meant_title, out);
      break;
    case AreaLineFinding::kCaseDiffers:
      line_code_case_words(line, text, word, code, meant_title, out);
      break;
    case AreaLineFinding::kCodeUnpadded:
      line_code_unpadded_words(line, text, word, code, meant_title, out);
      break;
    case AreaLineFinding::kTitledAgain:
      line_titles_again_words(line, text, code, finding.earlier_line, out);
      break;
    case AreaLineFinding::kNoBlankAfterCode:
      // A null meant_title tells the wording that no corrected line can be offered; the pointer is
      // to a local, which lives until the call returns.
      line_without_fifth_blank_words(
          line, text, code, title, finding.rewritable ? &meant_title : nullptr,
          out);
      break;
    case AreaLineFinding::kControlInTitle:
      title_control_words(line, text, code, title, finding.control, out);
      break;
    case AreaLineFinding::kUtf8Title:
      title_utf8_words(line, text, code, title, out);
      break;
    case AreaLineFinding::kTitleCut:
      title_cut_words(line, code, finding.title_length, text, out);
      break;
  }
}

// Callback for AreaLineSink, called once per finding. `to` must point to a Words, as
// say_area_line_findings passes it, since the cast can't be checked.
void say_area_line_finding(void* to, const AreaLineFinding& finding) {
  const Words& out = *static_cast<const Words*>(to);
  words_put(out, "note: ");
  area_line_finding_words(finding, out);
  words_put(out, "\n");
}

// One line of the check: `mark`, the words of `say` and a line end.
template <typename Say>
void say_line(const char* mark, const Words& out, Say say) {
  // The mark goes out before the callback runs, so a caller must decide that there is something to
  // say before calling; the line can't be withdrawn afterwards.
  words_put(out, mark);
  say();
  words_put(out, "\n");
}

// A warning for each report of `planned` that `warned` picks.
int say_refusals(const PlannedReports& planned, const char* run,
                 bool (*warned)(const ReplacementPlan&), const Words& out) {
  // `warned` decides per plan, which lets the single-conference check and the board's summary
  // share this loop while picking different refusals. Each picked report gets its own line, hence
  // the count of 1 passed to the wording.
  int warnings = 0;
  for (int which = 0; which < planned.count; ++which) {
    const ReplacementPlan& plan = planned.plans[which];
    if (!warned(plan)) continue;
    ++warnings;
    say_line("warning: ", out, [&] {
      reports_refused_words(planned.names[which], 1, run, plan, out);
    });
  }
  return warnings;
}

bool is_refused(const ReplacementPlan& plan) {
  return plan.outcome == ReplacementOutcome::kRefused;
}

}  // namespace

int say_input_faults(const RunFiles& files, const InputFaults& faults,
                     const Words& out) {
  // As a run fails for it.
  if (faults.warnings.areas_error != 0) {
    // This takes the run's files and the error but not `out`, so it doesn't pass through the
    // caller's Words like the lines around it.
    report_areas_read_error(files, faults.warnings.areas_error);
  }
  say_input_warnings(faults.warnings, out);
  if (faults.filebase_empty) say_empty_filebase(out);
  if (faults.areas_end_line != 0) {
    say_line("note: ", out,
             [&] { areas_ended_early_words(faults.areas_end_line, out); });
  }
  if (faults.filebase_partial) {
    say_line("note: ", out, [&] {
      filebase_partial_words(faults.filebase_size,
                             static_cast<int>(kFilebaseRecordSize), out);
    });
  }
  if (faults.conference_partial) {
    say_line("note: ", out, [&] {
      conference_data_partial_words(
          faults.conference_size, static_cast<int>(kConferenceRecordSize), out);
    });
  }
  // Under the note it explains.
  if (faults.maybe_swapped) {
    say_line("  ", out, [&] { data_files_swapped_words(out); });
  }
  // The count is taken from `faults`, not from the lines said above, so a warning added here must
  // be known to input_warning_count too.
  return input_warning_count(faults);
}

void say_empty_filebase(const Words& out) {
  say_line("warning: ", out, [&] { filebase_empty_words(out); });
}

int say_configuration_mark(const char* configuration_path, const Words& out) {
  if (!configuration_starts_with_mark(configuration_path)) return 0;
  say_line("warning: ", out, [&] { configuration_marked_words(out); });
  return 1;
}

int say_slot_findings(const ConferenceRecord& record, const AreaTable& table,
                      int conference, const Words& out) {
  const SlotFindings found = find_slot_findings(record, table);
  for (size_t i = 0; i < found.count; ++i) {
    const SlotFinding& finding = found.findings[i];
    words_put(out, "note: ");
    // The wording takes a list of conferences, so the single number is passed as an array of one.
    // With -1 the line starts straight at the slot.
    if (conference >= 0) {
      const auto named = static_cast<int16_t>(conference);
      conferences_words(&named, 1, out);
    }
    switch (finding.kind) {
      case SlotFinding::kLongCode:
        // Slots are indexed from 0 but shown from 1: for the codes GAME, AB, GAME the repeat has
        // slot 2 and first_slot 0, and reads "slot 3 ... also in slot 1".
        slot_code_long_words(finding.slot + 1, finding.stored,
                             finding.code.text, out);
        break;
      case SlotFinding::kRepeated:
        slot_code_repeated_words(finding.slot + 1, finding.code.text,
                                 finding.first_slot + 1, out);
        break;
    }
    words_put(out, "\n");
  }
  return static_cast<int>(found.count);
}

int say_area_line_findings(DosText* areas, const AreaTable& table,
                           const Words& out) {
  // The sink needs a non-const pointer, so it gets a copy of `out`, which stays alive until the
  // search returns.
  Words to = out;
  return find_area_line_findings(areas, table,
                                 AreaLineSink{say_area_line_finding, &to});
}

void gather_area_line_notes(DosText* areas, const AreaTable& table,
                            int16_t conference, AreaLineNotes* notes) {
  area_line_notes_gather(notes, areas, table, conference);
}

int say_area_line_notes(AreaLineNotes* notes, const Words& out) {
  // Sorting must come first, as the loop reads the notes through `order`; the notes themselves are
  // looked up by index.
  area_line_notes_sort(notes);
  for (size_t i = 0; i < notes->count; ++i) {
    const AreaLineNotes::Note& note = notes->notes[notes->order[i]];
    words_put(out, "note: ");
    conferences_words(note.named, note.conferences, out);
    area_line_finding_words(note.finding, out);
    words_put(out, "\n");
  }
  if (notes->not_kept > 0) {
    words_format(out, "note: and %d more notes about areas-file lines\n",
                 notes->not_kept);
  }
  // Notes that found no room still count. If 8200 lines each title GAME again, the kept notes and
  // the "more" line together give 8200, whatever the table holds.
  return static_cast<int>(notes->count) + notes->not_kept;
}

int say_refusal(int conference, const AreaTable& table, const Words& out) {
  if (conference_is_listed(table)) return 0;
  say_line("warning: ", out,
           [&] { too_few_areas_words(conference, table.count, out); });
  return 1;
}

int say_nothing_titled(const AreaTable& table, int conference,
                       const Words& out) {
  // A conference that isn't listed is left to say_refusal, so one with no area codes isn't also
  // told to title its areas.
  if (!conference_is_listed(table) || area_table_titled(table) > 0) return 0;
  say_line("note: ", out, [&] { nothing_titled_words(conference, out); });
  return 1;
}

void say_untitled_entries(const AreaTable& table, const Words& out) {
  const UntitledCodes found = untitled_codes(table);
  if (found.count == 0) return;
  // The newline serves as the mark here, which gives the blank line before the heading.
  say_line("\n", out, [&] { untitled_codes_heading_words(out); });
  for (size_t i = 0; i < found.count; ++i) {
    say_line("", out,
             [&] { untitled_code_line_words(found.codes[i].text, out); });
  }
}

void say_untitled_codes(const CodeTallies& tallies, const Words& out) {
  if (tallies.count == 0) return;
  say_line("\n", out, [&] { untitled_codes_heading_words(out); });
  for (size_t i = 0; i < tallies.count; ++i) {
    char code[kAreaCodeLength + 1];
    // A key that can't be turned back into a code is skipped, since it has no areas-file line to
    // offer.
    if (!code_of_key(code_tallies_used(tallies, i).key, code)) continue;
    say_line("", out, [&] { untitled_code_line_words(code, out); });
  }
}

void say_unclaimed_codes(const CodeTallies& tallies, const Words& out) {
  const UnclaimedCodes found = largest_unclaimed(tallies);
  // Both must be zero to stay silent: with records left uncounted, the heading still appears so
  // that the line about them has a place.
  if (found.unclaimed == 0 && tallies.records_not_held == 0) return;
  say_line("\n", out, [&] { unclaimed_codes_heading_words(out); });
  for (size_t i = 0; i < found.shown; ++i) {
    char code[kAreaCodeLength + 1];
    const CodeTally& tally = found.largest[i];
    // A key with no code still has its records reported; a null code makes the wording say "(five
    // or more characters)" instead.
    const bool is_code = code_of_key(tally.key, code);
    say_line("  ", out, [&] {
      unclaimed_code_words(is_code ? code : nullptr, tally.files, out);
    });
  }
  // Example: of 800 distinct codes 768 are held and a conference claims 2, leaving 766 unclaimed;
  // 20 are shown and the line says "and 746 more codes".
  if (found.unclaimed > found.shown) {
    say_line("  ", out, [&] {
      more_unclaimed_codes_words(
          static_cast<int>(found.unclaimed - found.shown), out);
    });
  }
  // The table holds so many codes; a filebase of more is not counted
  // whole, and the list says so rather than seem complete.
  if (tallies.records_not_held > 0) {
    say_line("  ", out, [&] {
      records_not_held_words(tallies.records_not_held,
                             static_cast<int>(tallies.count), out);
    });
  }
}

int say_records_past_numbers(int64_t records, const Words& out) {
  // Records are numbered from 0, so the first one out of reach is number kMostConferences and the
  // last is records - 1. Exactly kMostConferences records give no note.
  if (records <= kMostConferences) return 0;
  char text[160];
  records_not_listed_text(kMostConferences, records - 1, text, sizeof text);
  say_line("note: ", out, [&] { words_put(out, text); });
  return 1;
}

void say_report_plans(const PlannedReports& planned, const Words& out) {
  words_put(out,
            "\nReports, as a run would write them in the current directory:\n");
  for (int which = 0; which < planned.count; ++which) {
    // The name is padded to seven columns so the plans line up; the empty mark below lets say_line
    // finish this same line.
    words_format(out, "  %-7s ", planned.names[which]);
    say_line("", out, [&] { report_plan_words(planned.plans[which], out); });
  }
}

int say_refused_reports(const PlannedReports& planned, const char* run,
                        const Words& out) {
  return say_refusals(planned, run, is_refused, out);
}

int say_refused_alone(const PlannedReports& planned, const char* run,
                      const Words& out) {
  return say_refusals(planned, run, refused_alone, out);
}

int say_planned_totals(const PlannedTotals& totals, const Words& out) {
  // Refusals that share a directory become one warning naming the first report and the number
  // affected, so they add 1 to the result however many reports there are.
  const PlannedGroup& unwritable = totals.unwritable_directory;
  if (unwritable.count > 0) {
    say_line("warning: ", out, [&] {
      reports_refused_words(unwritable.first, unwritable.count, "--all",
                            unwritable.plan, out);
    });
  }
  say_line("  ", out, [&] {
    planned_totals_words(totals.created, totals.replaced, totals.in_place,
                         totals.refused, out);
  });
  for (const PlannedGroup& group : totals.in_place_by_reason) {
    if (group.count == 0) continue;
    say_line("  ", out, [&] {
      reports_in_place_words(group.first, group.count, group.plan, out);
    });
  }
  return unwritable.count > 0 ? 1 : 0;
}

int say_limits(const LimitsSeen& seen, const OpenFileRoom& files,
               const char* run, const Words& out) {
  int warnings = 0;
  // The three checks are independent, so one run can be warned about descriptors, file size and
  // free space together.
  if (open_files_short(files)) {
    ++warnings;
    say_line("warning: ", out, [&] {
      reports_not_opened_words(run, files.needed_limit, files.limit, out);
    });
  }
  if (seen.too_large > 0) {
    ++warnings;
    say_line("warning: ", out, [&] {
      reports_too_large_words(seen.first_too_large, seen.too_large, run,
                              seen.too_large_size, seen.size_limit, out);
    });
  }
  // Free space is judged only where it is known, and needing exactly what is free passes: 1000
  // bytes into 1000 is fine, 1001 warns. The file count is looked at only when bytes raised no
  // warning, so the file system adds at most one.
  if (seen.free.known && seen.most_bytes > seen.free.bytes) {
    ++warnings;
    say_line("warning: ", out, [&] {
      files_past_free_bytes_words(run, seen.most_bytes, seen.free.bytes, out);
    });
  } else if (seen.free.files_known && seen.most_files > seen.free.files) {
    ++warnings;
    say_line("warning: ", out, [&] {
      files_past_free_files_words(run, seen.most_files, seen.free.files, out);
    });
  }
  return warnings;
}

#ifndef FYLOX_CONSOLE_FINDINGS_H_
#define FYLOX_CONSOLE_FINDINGS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/words.h"
#include "platform/file_replacement.h"

/// The words of what the inputs hold, each without the mark before it
/// ("! " on a run's console, "warning: " or "note: " in the check) and
/// without a line end. A run warns of the first few as much as the check
/// does, so that both say the same; the rest only the check says.

/// The areas file starts with a UTF-8 byte-order mark.
void areas_marked_words(const Words& out);

/// The separator is configuration line 3's line end (the line is empty).
void separator_line_end_words(const Words& out);

/// The separator is the control character `code`.
void separator_control_words(int code, const Words& out);

/// The separator is byte `code`, which starts a UTF-8 character of two or
/// more bytes.
void separator_utf8_lead_words(int code, const Words& out);

/// Code page 437 text from the board's files as UTF-8 glyphs, every byte
/// one character, so that nothing in it can act on a terminal; quoted, in
/// double quotes, so that its blanks can be seen.
void cp437_words(std::string_view text, const Words& out);
void quoted_cp437_words(std::string_view text, const Words& out);

/// The configuration starts with a UTF-8 byte-order mark.
void configuration_marked_words(const Words& out);

/// The filebase holds no whole record, which a run refuses.
void filebase_empty_words(const Words& out);

/// Areas-file line `line` holds the Ctrl-Z that ends the file, though text
/// follows it.
void areas_ended_early_words(int line, const Words& out);

/// The filebase, or the conference data file, holds `size` bytes, not a
/// whole number of `record_size`-byte records.
void filebase_partial_words(int64_t size, int record_size, const Words& out);
void conference_data_partial_words(int64_t size, int record_size,
                                   const Words& out);

/// The configuration may name the filebase and the conference data file
/// the wrong way round.
void data_files_swapped_words(const Words& out);

/// Areas-file line `line` (its `text`, without the line end) titles nothing
/// though written for the conference's code `code`; `meant_title` is its
/// title as a person reads it, for the line as it should be written. It
/// starts with a blank, so the code read from it is `read_code`.
void line_starts_with_blank_words(int line, std::string_view text,
                                  const char* read_code, const char* code,
                                  std::string_view meant_title,
                                  const Words& out);
/// A control character follows its first word `word`, the code.
void line_code_ends_in_control_words(int line, std::string_view text,
                                     std::string_view word, const char* code,
                                     std::string_view meant_title,
                                     const Words& out);
/// Its first word `word` is `code` only when case is ignored.
void line_code_case_words(int line, std::string_view text,
                          std::string_view word, const char* code,
                          std::string_view meant_title, const Words& out);
/// Its first word `word` is `code` without the blanks that fill it.
void line_code_unpadded_words(int line, std::string_view text,
                              std::string_view word, const char* code,
                              std::string_view meant_title, const Words& out);

/// Areas-file line `line` titles `code` again, after line `earlier`.
void line_titles_again_words(int line, std::string_view text, const char* code,
                             int earlier, const Words& out);
/// Its fifth character is not a blank, so the title is `title`; where the
/// line's first word is shorter than a code, `meant_title` (else null) is
/// what the line as it should be written titles.
void line_without_fifth_blank_words(int line, std::string_view text,
                                    const char* code, std::string_view title,
                                    const std::string_view* meant_title,
                                    const Words& out);
/// The title `title` holds the control character `control`.
void title_control_words(int line, std::string_view text, const char* code,
                         std::string_view title, char control,
                         const Words& out);
/// The title `title` is UTF-8 beyond ASCII.
void title_utf8_words(int line, std::string_view text, const char* code,
                      std::string_view title, const Words& out);
/// `code`'s title from line `line`, of `length` characters, is cut to
/// `title`.
void title_cut_words(int line, const char* code, int length,
                     std::string_view title, const Words& out);

/// "conference 1, ", or "conferences 1, 4 and 9, " with ", and 3 more"
/// past the third, of the `count` conferences a note concerns, the first
/// of which are `named`.
void conferences_words(const int16_t* named, int count, const Words& out);

/// Slot `slot` (from 1) holds `stored`, more than four characters, of
/// which the conference keeps `code`.
void slot_code_long_words(int slot, std::string_view stored, const char* code,
                          const Words& out);
/// Slot `slot` (from 1) holds `code` as slot `first` (from 1) does.
void slot_code_repeated_words(int slot, const char* code, int first,
                              const Words& out);

/// A conference a run refuses, as it has `areas` area codes, fewer than
/// the two it needs, with advice that fits: one of no area has nothing to
/// title.
void too_few_areas_words(int conference, size_t areas, const Words& out);

/// A listed conference of which no area is titled: its reports would be
/// an empty table, which a sysop may mean. `conference` is named where it
/// is one of the board's, and is -1 for a conference checked alone.
void nothing_titled_words(int conference, const Words& out);

/// The heading of a list of untitled codes, each written as an areas-file
/// line ready to complete.
void untitled_codes_heading_words(const Words& out);

/// Untitled `code` as such a line: the code blank-filled as the file
/// writes it and one blank. It gives no title, so a run ignores it until
/// one is written after it.
void untitled_code_line_words(const char* code, const Words& out);

/// The heading of the filebase's codes that no conference lists.
void unclaimed_codes_heading_words(const Words& out);

/// One of them, `code` (null for a record code of five or more
/// characters) with the `files` records that no report shows.
void unclaimed_code_words(const char* code, int64_t files, const Words& out);

/// `more` codes past those shown.
void more_unclaimed_codes_words(int more, const Words& out);

/// `records` records of codes past the `held` codes the check counts.
void records_not_held_words(int64_t records, int held, const Words& out);

/// The run's files would find too few descriptors: a run holds up to
/// `needed` open at once, and the open-file limit is `limit` (`ulimit -n`).
void open_files_short_words(long needed, long limit, const Words& out);

/// Why a report would be rewritten in place or refused, as `plan` found,
/// in the words a run gives it, with the directory and the user where they
/// are the reason.
void plan_reason_words(const ReplacementPlan& plan, const Words& out);

/// What a run would do with one report, as `plan` found: "created",
/// "replaced", or rewritten in place or refused and why.
void report_plan_words(const ReplacementPlan& plan, const Words& out);

/// "DIR1", or "DIR1 and 3 more" of `count` reports, the first `first`.
void reports_named_words(const char* first, int count, const Words& out);

/// Those reports would be refused, for the reason `plan` found for the
/// first, so `run` ("a run", "--all") fails.
void reports_refused_words(const char* first, int count, const char* run,
                           const ReplacementPlan& plan, const Words& out);

/// Those reports would be rewritten in place, for the reason `plan` found
/// for the first.
void reports_in_place_words(const char* first, int count,
                            const ReplacementPlan& plan, const Words& out);

/// How many of the board's reports would be created, replaced, rewritten in
/// place and refused.
void planned_totals_words(int created, int replaced, int in_place, int refused,
                          const Words& out);

/// `run` would find too few descriptors for its reports: it holds up to
/// `needed` files open at once under the open-file limit `limit`.
void reports_not_opened_words(const char* run, long needed, long limit,
                              const Words& out);

/// `count` reports, the first `first` of `size` bytes, are past the
/// file-size limit of `limit` bytes, so `run` fails.
void reports_too_large_words(const char* first, int count, const char* run,
                             int64_t size, int64_t limit, const Words& out);

/// The new files would not fit, so `run` fails: they take `bytes` bytes at
/// the least where `free` are left, or there is room for `free` more files
/// where they are `files`.
void files_past_free_bytes_words(const char* run, int64_t bytes, int64_t free,
                                 const Words& out);
void files_past_free_files_words(const char* run, int files, int64_t free,
                                 const Words& out);

#endif  // FYLOX_CONSOLE_FINDINGS_H_

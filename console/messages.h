#ifndef FYLOX_CONSOLE_MESSAGES_H_
#define FYLOX_CONSOLE_MESSAGES_H_

#include <cstddef>
#include <cstdint>

#include "console/words.h"
#include "platform/file.h"

enum class ReplacementReason;  // platform/file_replacement.h
struct LocalTime;              // platform/clock.h

/// Every text a run shows, on the console or on standard output, in one
/// place: the title box, the run's messages in their colours, the file
/// failure messages, and the usage, help and version texts. The listing
/// calls these with what the stages found, so no stage words or colours a
/// message itself. The check's report, plain text for a sysop at a shell,
/// is worded in app/check.cc, and takes from here the words it shares with
/// a run (why a conference is refused). The system's own words for what
/// went wrong (a file error's reason, a replacement that will not follow a
/// link or write a file in use, standard output that failed) come from
/// platform/, below the console, which words each system's errors itself.

/// Clears the console and draws the title box: a light grey area of three
/// rows by 44 columns with a white edge along its top and left, a dark grey
/// shadow along its right and bottom, and the title in black in the middle.
/// Leaves the cursor in the first column of the sixth line and the console in
/// dark grey on black. A log, read line by line after many runs, gets the
/// start line instead, dated now, with the `count` command-line
/// `arguments` after the program's path.
void show_banner(int count, const char* const* arguments);

/// "── <when> ── fylox <arguments>": when the run started, as
/// format_local_time writes it, and the command line that started it, each
/// argument after a blank and in single quotes when it is empty or holds a
/// blank or a tab, so that the arguments can be told apart. The arguments
/// are written as data: a control byte in one cannot end the line.
void show_start_line(const LocalTime* when, int count,
                     const char* const* arguments);

/// `time` as "YYYY-MM-DD HH:MM:SS +HHMM" (the offset from UTC, "-" west of
/// it), or "(no date)" for null.
void format_local_time(const LocalTime* time, char* out, size_t size);

/// The identification line under the box, in light blue.
void show_identification();

/// The board-wide run's own lines: how many of the conferences are listed
/// (magenta), a conference left out for its single area (dark grey), and
/// none listed at all (red).
void show_processing_all(int listed, int count);
void show_not_listed(int conference_number, const char* name);
void show_none_listed();

/// In dark grey, that the conference data file's records `first` to `last`
/// are past the last conference number a run can be given.
void show_records_not_listed(int64_t first, int64_t last);

/// The words of that line, without its mark and line end.
void records_not_listed_text(int64_t first, int64_t last, char* out,
                             size_t size);

/// "% Processing conference <n> - <name>" in magenta.
void show_processing_conference(int16_t conference_number, const char* name);

/// The scan's texts in yellow: the start, a progress text every hundredth
/// record (which the next overwrites), the end with the total read.
void show_scan_start(int64_t record_count);
void show_scan_progress(int64_t processed, int64_t record_count);
void show_scan_end(int64_t processed, int64_t record_count);

/// The console's totals line in brown: megabytes (10^6 bytes, truncated),
/// files and downloads of the conference.
void show_totals(int16_t conference_number, int64_t bytes, int64_t files,
                 int64_t downloads);

/// The board's totals line in brown, above its own files' lines: as a
/// conference's, with the number of conferences listed in place of the
/// conference's number.
void show_board_totals(int64_t bytes, int64_t files, int64_t downloads,
                       int conferences);

/// "■ File written successfully - <name>" in cyan.
void show_file_written(const char* name);

/// "■ File unchanged - <name>" in cyan: the file already held what would
/// be written, and was left as it was.
void show_file_unchanged(const char* name);

/// "  rewritten in place: <why>", under show_file_written's line and in its
/// colour: the report was not replaced in one step, so a reader may have
/// seen it half written.
void show_rewritten_in_place(ReplacementReason reason);
/// Why a report is (or would be) rewritten in place, in the words of the
/// line above.
const char* in_place_reason(ReplacementReason reason);

/// A warning line, "! <words>" in red, with the words `say` gives: what
/// the inputs hold that spoils the reports, which are written all the same.
/// The run then exits 1, so that a nightly job's mail carries the line.
void show_warning(void (*say)(const Words& out));
void show_warning(void (*say)(int code, const Words& out), int code);

/// "■ Exiting" in red, the last line of a run that failed.
void show_exiting();

/// Prepares "! Interrupted by <request>" in red, the console's last line
/// when the program is ended from outside (a signal, Ctrl-C): before the
/// console opens, so that it is ready whenever that comes. With it the
/// lines said instead when the end waits a while for a report's step:
/// "! Interrupted by <request>; waiting for the rewrite of DIR1 to end",
/// and after a second request "! SIGINT ends the wait: DIR1 is left as it
/// is".
void prepare_interrupted_line();

/// Prepares the interrupt line of the whole board, which says how far it
/// got: "! Interrupted by <request> after <n> of <listed> conferences
/// (<written> of <reports> reports written)", with the counts of the last
/// count_board_for_interrupt; "reports up to date" where files that hold
/// their content already are left alone (`keeping`), as the closing count
/// says it.
void prepare_board_interrupted_line(bool keeping);
void count_board_for_interrupt(int conferences_done, int conferences,
                               int reports_written, int reports);

/// "≡ Fylox completed" in light blue, the last line of a run that worked.
void show_completed();

/// A failure the board-wide run's closing count names: what was not
/// written (a report, or the input whose failure ended the run) and the
/// words of its failure's reason line.
struct FailureWords {
  const char* name;
  const char* reason;
};

/// The board-wide run's line above its last: in light blue how many of the
/// `reports` were written for how many `conferences` (where files may be
/// left alone, `keeping`, how many are up to date, and of them how many
/// were written and how many left `unchanged`); otherwise in red how many
/// of all were `not_written`, naming the input that `ended_by` the run
/// (null for none), then the first `named_count` of the `failures`, each as
/// "<name> (<reason>)", and how many more failed.
void show_board_count(int conferences, int reports, int not_written,
                      bool keeping, int unchanged, const FailureWords* ended_by,
                      const FailureWords* named, int named_count, int failures);

/// "? Error opening file - <path>" in red.
void report_open_error(const char* path);

/// "? Error reading file - <path>" in red: the file opened but lacks what
/// it must hold.
void report_read_error(const char* path);

/// That the run's files would find too few descriptors (see
/// open_files_short_words), said before any report is touched.
void report_open_files_short(long needed, long limit);

/// "? Error writing file - <name>" in red: the file could not be written
/// whole, and any earlier file of that name was kept.
void report_write_error(const char* name);

/// "? Error closing file - <name>" in red.
void report_close_error(const char* name);

/// The reason a report may not be written over a file: it is one of the
/// run's inputs.
extern const char kInputFileRefusal[];

/// The reasons a report may not be written over a file: it is the run's
/// own standard output, or its standard error (`>>/var/log/fylox.log`),
/// or the log file it keeps (`--log`).
extern const char kStandardOutputRefusal[];
extern const char kStandardErrorRefusal[];
extern const char kLogFileRefusal[];

/// In `out`, the reason DIR<n>G may not be written over a file: it is the
/// report `name` (DIR<n>) as well.
void same_file_refusal_text(const char* name, char* out, size_t size);

/// In `out`, the reason line's words for a file rewritten in place that a
/// failed write left neither old nor new: "<name> is now damaged: neither
/// the old report nor the new; <reason>".
void damaged_report_reason_text(const char* name, const char* reason, char* out,
                                size_t size);

/// In `out`, the words for a file rewritten in place whole whose flush or
/// close failed: "<reason>; the new report may not be on the disk".
void unflushed_report_reason_text(const char* reason, char* out, size_t size);

/// The line under a failure message that says why: two blanks and
/// `reason`, in the colour of that message.
void report_reason(const char* reason);

/// The same with the reason the system's error number `error` gives.
void report_reason_of(int error);

/// The reason line for a data file the configuration names:
/// `  "<path as written>" (line <n> of <configuration>): <reason>`, so that
/// a blank or the case of a name can be seen as the configuration has it.
void report_data_reason(const char* path, int line,
                        const char* configuration_name, const char* reason);
void report_data_reason_of(const char* path, int line,
                           const char* configuration_name, int error);

/// The reason line under the configuration's read error when its line
/// `line` is longer than `limit` characters.
void report_configuration_line_too_long(int line, int limit);

/// The reason line under the configuration's read error when it has only
/// `lines` of its three lines.
void report_configuration_lines(int lines);

/// The line under the reason when the configuration beside the program
/// cannot be opened: that --config names the board's.
void report_configuration_hint();

/// In red, that conference `conference_number` has no record among the
/// `count` of the conference data file.
void show_no_record(int conference_number, int64_t count);

/// The words of that line, without its mark and line end, for the check.
void no_record_text(int conference_number, int64_t count, char* out,
                    size_t size);

/// The reason, under the conference data file's read error, that
/// conference `conference_number`'s record changed while the board was
/// listed, so that its codes were not all counted.
void conference_changed_text(int conference_number, char* out, size_t size);

/// The reason, under the conference data file's read error, that
/// `missing` conferences listed when the board was surveyed were no longer
/// listed by the time they were reached (records cut off or edited).
void listed_conferences_changed_text(int missing, char* out, size_t size);

/// The reason, under the filebase's read error, that it holds no whole
/// record: a listing of it would turn every report into an empty one.
extern const char kFilebaseEmptyText[];

/// "! Too few areas!" as a run shows it, without its line end.
extern const char kTooFewAreasText[];

/// "! Too few areas!" on standard output.
void show_too_few_areas();

/// The usage text shown for a wrong command line, on standard output, as
/// DOS showed it, and under it a line that points to the options it does
/// not know.
void show_usage();

/// The help text, on standard output: the command lines, what the program
/// does, where its files are, the exit statuses.
void show_help();

/// The program's name and version on a line of its own, on standard output.
void show_version();

/// What is wrong with a command line the program cannot take, beyond an
/// argument it does not know.
enum class OptionProblem {
  kCheckCount,                // --check given more than one number
  kConfigurationNameMissing,  // --config without a file name
  kConfigurationNameTooLong,  // --config with a name no path can hold
  kConfigurationTwice,        // --config given again
  kConfigurationNotFirst,     // --config after another argument
  kSummaryNeedsAll,           // --summary without --all or a bare --check
  kLogNameMissing,            // --log without a file name
  kLogNameTooLong,            // --log with a name no path can hold
  kLogTwice,                  // --log given again
  kLogWithCheck,              // --log with --check, which writes no log
};

/// "fylox: <problem>; see 'fylox --help'" on standard error.
void show_option_problem(OptionProblem problem);

/// "fylox: <option> takes no other argument; see 'fylox --help'" on
/// standard error.
void show_option_takes_nothing(const char* option);

/// "fylox: <option> given twice; see 'fylox --help'" on standard error.
void show_option_given_twice(const char* option);

/// "fylox: <option> needs a conference number or --all; see 'fylox --help'"
/// on standard error: an option that adds files, and no run to add them to.
void show_option_needs_run(const char* option);

/// "fylox: cannot write the output: <reason>" on standard error, for a mode
/// whose only work is its text.
void show_output_failure(const char* reason);

/// On standard error, that the log `path` cannot be opened, or locked, for
/// the system's reason `error`.
void show_log_open_failure(const char* path, int error);
void show_log_lock_failure(const char* path, int error);

/// On standard error, that the log `path` is one of the run's inputs,
/// which the run never writes: "fylox: cannot open the log <path>: is an
/// input file".
void show_log_is_input(const char* path);

/// On standard error, that the log `path` is refused for `reason`, the
/// words a report would be refused with: "fylox: cannot open the log
/// <path>: <reason>".
void show_log_refused(const char* path, const char* reason);

/// On standard error, that the log `path` could not be written whole.
void show_log_write_failure(const char* path, int error);

/// "fylox: skipped at <now>: the run that started <started> still holds
/// <path>" on standard error and at the end of the log `path`, for a run
/// that found another holding the log; "earlier" for a null `started`.
void show_log_skipped(const char* path, const char* started);

/// What the `length` bytes `text` of a log, whole lines but perhaps the
/// last, say of the run that holds it: that the last of its start lines
/// and the runs' last lines ("≡ Fylox completed", "■ Exiting", the
/// interrupt line) is a start line, whose date goes to `out`; or a last
/// line, so the holder never said when it started; or neither, and an
/// earlier part of the log may say.
enum class HolderStart { kFound, kEnded, kUnknown };
HolderStart holder_start_date(const char* text, size_t length, char* out,
                              size_t size);

/// "fylox: unknown option '<option>'; see 'fylox --help'" on standard error,
/// the option shown as the start line shows an argument (each byte its
/// glyph), as is <text> below.
void show_unknown_option(const char* option);

/// "fylox: '<text>' is not a conference number; see 'fylox --help'" on
/// standard error.
void show_not_a_conference_number(const char* text);

#endif  // FYLOX_CONSOLE_MESSAGES_H_

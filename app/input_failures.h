#ifndef FYLOX_APP_INPUT_FAILURES_H_
#define FYLOX_APP_INPUT_FAILURES_H_

#include <cstdint>

#include "app/board_count.h"
#include "console/messages.h"
#include "console/words.h"
#include "input/input_files.h"
#include "input/input_findings.h"

/// The messages for the inputs' failures, which the input stages return
/// and the listing and the check show alike: the failure line, red, with
/// the file's path, and the reason under it. A data file is named by its
/// path upper-cased, as DOS named it, and its reason line quotes the path
/// as the configuration writes it, with that line's number.

/// Shows `failure`, which open_inputs or close_inputs returned, or a read
/// of an open input; nothing when its fault is kNone.
void show_input_failure(const RunFiles& files, const InputFailure& failure);

/// Shows each close that failed.
void show_close_failures(const RunFiles& files, const InputsClosed& closed);

/// Opens the inputs as open_inputs does and shows its failure. 1 after a
/// failure, 0 when all are open.
int open_inputs_shown(RunFiles* files, const char* program_path);

/// Closes the inputs and shows each close that failed.
void close_inputs_shown(RunFiles* files);

/// A failed read of an open input with the system's error `error`.
void report_filebase_read_error(const RunFiles& files, int error);
void report_conference_data_read_error(const RunFiles& files, int error);
void report_areas_read_error(const RunFiles& files, int error);

/// Each of `warnings` as a run shows it, a "! " line in red.
void show_input_warnings(const InputWarnings& warnings);

/// Each of `warnings` as the check says it, "warning: <words>" and a line
/// end, into `out`.
void say_input_warnings(const InputWarnings& warnings, const Words& out);

/// As a failed read of the filebase, that it holds no whole record.
void report_filebase_empty(const RunFiles& files);

/// As a failed read of the conference data file, that conference
/// `conference_number`'s record changed while the board was listed.
void report_conference_data_changed(const RunFiles& files,
                                    int16_t conference_number);

/// As a failed read of the conference data file, that `missing` of the
/// conferences listed when the board was surveyed were not listed once
/// reached; `named` is filled as name_read_failure fills it.
void report_listed_conferences_changed(const RunFiles& files, int missing,
                                       CountedFailure* named);

/// In `named`, a failed read of the input `file` with the system's error
/// `error` as the board's closing count names it: the path its failure line
/// shows, and the words of its reason line.
void name_read_failure(const RunFiles& files, InputName file, int error,
                       CountedFailure* named);

#endif  // FYLOX_APP_INPUT_FAILURES_H_

#ifndef FYLOX_APP_RUN_SEQUENCE_H_
#define FYLOX_APP_RUN_SEQUENCE_H_

#include <cstdint>

/// The program's one run: test the command line, call every stage once in
/// its fixed order, stop at the first that fails, and turn the outcome into
/// the exit status (0 once both reports are written, 1 otherwise). "--help"
/// and "--version" as the only argument print the help text or the
/// program's name and version on standard output and give 0 (1 when that
/// output cannot be written).
int run(int argc, const char* const* argv);

/// The stages of a run after the command line, in their fixed order: open
/// the inputs beside `program_path`, measure the filebase, load conference
/// `conference_number`, its titles, scan, sum, write both reports, close.
/// Stops at the first stage that fails; the exit status as run() gives it.
int run_stages(const char* program_path, int16_t conference_number);

/// The conference number from its command-line text, as the C library's atoi
/// reads it (leading white space, one optional sign, decimal digits up to the
/// first other character, accumulated in 32 bits that wrap; no digits give
/// 0), keeping the low 16 bits as a signed value: "70000" gives 4464.
int16_t parse_conference_number(const char* text);

/// The usage text shown for a wrong command line, on standard output.
void show_usage();

/// The help text asked for by --help, on standard output: the command
/// lines, what the program does, where its files are, the exit statuses.
void show_help();

#endif  // FYLOX_APP_RUN_SEQUENCE_H_

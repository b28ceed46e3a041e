#ifndef FYLOX_TESTS_E2E_BOARD_H_
#define FYLOX_TESTS_E2E_BOARD_H_

#include <string>
#include <vector>

#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/console_script.h"

/// The board the end-to-end tests run the built program on, and what a run
/// on it must show and write, written out by hand.

/// The built program, and the ending its file name needs on this system.
extern const std::string kBinary;
#if defined(_WIN32)
constexpr char kExecutableSuffix[] = ".exe";
#else
constexpr char kExecutableSuffix[] = "";
#endif

/// The program's path followed by `arguments`.
std::vector<std::string> command(std::vector<std::string> arguments);

bool contains(const std::string& haystack, const std::string& needle);

/// `text` as standard output, a text stream, writes it: with the
/// platform's line end for each "\n".
std::string as_standard_output(const std::string& text);

/// A small board of three conferences beside a copy of the program. Its
/// filebase holds 250 records: conference 1's four areas, an area of
/// conference 0 and a code no conference lists, in turn. The configuration
/// names the data files in lower case although they are upper case.
struct Board {
  Board();
  TempDirectory dir;
  std::string program;
};

std::vector<ConsoleOp> banner_and_identification();

/// Everything a run on the board for conference 1 shows.
std::vector<ConsoleOp> whole_run_script();

/// What stands for the date and time of a log's start line in the logs
/// below, once date_marked has checked it.
extern const char kWhen[];

/// The start line a log (no terminal) shows in place of the banner, dated
/// kWhen: the program as "fylox", then `arguments` (none of which needs
/// quotes), each after a blank.
std::string start_line(const std::vector<std::string>& arguments);

/// `log` with the date and time of its start line replaced by kWhen, when
/// the log begins with a start line whose date is a real local time in the
/// form "YYYY-MM-DD HH:MM:SS +HHMM"; otherwise `log` as it is, so that a
/// comparison shows what is wrong.
std::string date_marked(const std::string& log);

/// The start line followed by the identification line.
std::string start_and_identification_log(
    const std::vector<std::string>& arguments);

/// What a run for conference 1 (`fylox 1`) writes as a log, byte for byte,
/// with its date marked.
std::string run_log();

/// The board's two reports for conference 1, byte for byte.
extern const std::string kPlainReport;
extern const std::string kAnsiReport;

/// Every name in `directory` but the board's own files.
std::vector<std::string> other_files(const std::string& directory);

/// Command lines with the wrong number of arguments.
extern const std::vector<std::vector<std::string>> kWrongArgumentCounts;

/// What a failed report leaves: the message (as the log shows it),
/// "Exiting", status 1, the
/// earlier reports ("old plain", "old ansi") as they were and no temporary
/// file.
void expect_failed_report(const Board& board, const ChildOutcome& outcome,
                          const std::string& message);

#endif  // FYLOX_TESTS_E2E_BOARD_H_

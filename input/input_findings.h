#ifndef FYLOX_INPUT_INPUT_FINDINGS_H_
#define FYLOX_INPUT_INPUT_FINDINGS_H_

#include <cstdint>

#include "input/input_files.h"
#include "platform/file.h"

/// What the open inputs hold that would spoil every report, whichever
/// conference is listed, as facts for the run and the check to word.

/// What the separator is, when it is not a character a report can show
/// between groups of digits.
enum class SeparatorFault {
  kNone,
  kLineEnd,   // configuration line 3 is empty
  kControl,   // a control character (a TAB, NUL)
  kUtf8Lead,  // the first byte of a UTF-8 character of two or more bytes,
              // as a UTF-8 editor writes a no-break space
};
SeparatorFault separator_fault(char separator);

/// What a run warns of, and the check with it, read from the open inputs
/// without moving any reading position: each spoils every report, but
/// the reports are written all the same.
struct InputWarnings {
  int areas_error;    // of the read of the areas file's start, or 0
  bool areas_marked;  // the areas file starts with a UTF-8 byte-order mark
  SeparatorFault separator;
  unsigned char separator_byte;
};
InputWarnings find_input_warnings(const RunFiles& files);
int count_input_warnings(const InputWarnings& warnings);

/// What the check finds in the open inputs, whichever conference is
/// listed: what a run warns of too (`warnings`, with a failed read of the
/// areas file's start), what it refuses (a filebase of no whole record),
/// and what is only noted: sizes that are not whole records (the filebase
/// may be being appended to, which a run reads as far as it is whole) and
/// a Ctrl-Z before the areas file's last text.
struct InputFaults {
  InputWarnings warnings;
  int64_t filebase_size;
  int64_t conference_size;
  bool filebase_empty;      // it holds no whole record
  bool filebase_partial;    // its size is not a whole number of records
  bool conference_partial;  // the same of the conference data file
  // A size is not whole, and each fits the other's records: the
  // configuration likely names the two the wrong way round.
  bool maybe_swapped;
  int areas_end_line;  // of the Ctrl-Z that ends the file early, or 0
};
/// `warnings` are the run's own, as find_input_warnings found them.
InputFaults find_input_faults(RunFiles* files, const InputWarnings& warnings);

/// How many of `faults` fail the check (what a run warns of or refuses),
/// and how many it only notes.
int input_warning_count(const InputFaults& faults);
int input_note_count(const InputFaults& faults);

/// Whether the configuration at `path` starts with a UTF-8 byte-order mark,
/// which becomes the start of the filebase's path; false where it cannot be
/// read.
bool configuration_starts_with_mark(const char* path);

/// Whether `file` starts with the UTF-8 byte-order mark, which editors of
/// today put there and the program reads as text; `*error` tells of a read
/// that failed.
bool starts_with_byte_order_mark(const File& file, int* error);

/// The line of the Ctrl-Z that ends `file`'s text, when text that no reader
/// sees follows it, else 0. DOS editors end a file with the mark, so lines
/// added after it (with `>>`) are never read.
int line_of_early_end(const File& file);

#endif  // FYLOX_INPUT_INPUT_FINDINGS_H_

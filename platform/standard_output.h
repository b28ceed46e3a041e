#ifndef FYLOX_PLATFORM_STANDARD_OUTPUT_H_
#define FYLOX_PLATFORM_STANDARD_OUTPUT_H_

#include <cstddef>

/// Writes `text` to standard output as a text stream, with the platform's own
/// line end for each "\n", and flushes it at once: when standard output is the
/// console's terminal, its text and the console's then appear in program
/// order.
void standard_output_write(const char* text);

/// Writes `text` to standard error as a text stream, for the one line a
/// command line that cannot be run gets before the console is used.
void standard_error_write(const char* text);

/// Whether any text could not be written (a full disk, a closed pipe, a
/// closed descriptor), for a run whose only work is to print.
bool standard_output_failed();

/// Whether the text could not be written because standard output is a
/// pipe whose reader has gone (`| head`): a filter then ends quietly.
bool standard_output_reader_gone();

/// Why the text could not be written, in the program's own words where it
/// has them ("disk full", "standard output is closed"), else the system's.
void standard_output_failure_reason(char* out, size_t size);

#endif  // FYLOX_PLATFORM_STANDARD_OUTPUT_H_

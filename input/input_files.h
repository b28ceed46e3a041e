#ifndef FYLOX_INPUT_INPUT_FILES_H_
#define FYLOX_INPUT_INPUT_FILES_H_

#include <cstddef>

#include "input/dos_text.h"
#include "platform/file.h"

/// The configuration file and the three inputs of a run.
///
/// The configuration file and the areas file sit beside the program and are
/// named after it, with the extensions CFG and ARE. The configuration holds
/// three DOS text lines, each read into an 80-byte buffer: the filebase's
/// path, the conference data file's path (each opened as written, less its
/// last character, normally the line end), and a line whose first character
/// separates groups of digits in the reports.

constexpr size_t kConfigurationLineSize = 80;

/// A run's open inputs and the separator; zero-filled is none open.
struct RunFiles {
  char areas_path[kPathCapacity];  // shown in the areas file's messages
  char separator;
  DosText areas;
  File conference_data;
  File filebase;
};

/// `program_path` with the extension of its file name (what follows the last
/// dot of the last part) replaced by `letters`, or "." and `letters` added
/// when the name has none. False when the result does not fit `size`.
bool companion_path(const char* program_path, const char* letters, char* out,
                    size_t size);

/// Reads the configuration and opens the areas file, the conference data
/// file and the filebase into `files`, in that order. A file that cannot be
/// opened, or a configuration of fewer than three lines, is reported on the
/// console and gives 1; files opened before it stay open. 0 when all are
/// open.
int open_inputs(RunFiles* files, const char* program_path);

/// Closes the three inputs, reporting each close that fails.
void close_inputs(RunFiles* files);

#endif  // FYLOX_INPUT_INPUT_FILES_H_

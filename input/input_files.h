#ifndef FYLOX_INPUT_INPUT_FILES_H_
#define FYLOX_INPUT_INPUT_FILES_H_

#include <cstddef>
#include <cstdint>

#include "input/dos_text.h"
#include "platform/file.h"

/// The configuration file and the three inputs of a run.
///
/// The configuration file and the areas file sit beside the program and are
/// named after it, with the extensions CFG and ARE. The configuration holds
/// three DOS text lines, each read whole up to its line end: the filebase's
/// path, the conference data file's path (each opened as written, less its
/// line end), and a line whose first character separates groups of digits
/// in the reports. A line holds at most 4095 characters besides its line
/// end, on every system; a longer one is refused rather than read as two
/// lines.

constexpr size_t kConfigurationLineLength = kPathCapacity - 1;

/// A run's open inputs and the separator; zero-filled is none open.
struct RunFiles {
  char configuration_path[kPathCapacity];
  char areas_path[kPathCapacity];  // shown in the areas file's messages
  // The data files' paths as the configuration writes them.
  char filebase_path[kConfigurationLineLength + 1];
  char conference_data_path[kConfigurationLineLength + 1];
  char separator;
  FileIdentity configuration;  // read and closed, but still an input
  bool configuration_known;    // whether the system told its identity
  DosText areas;
  File conference_data;
  File filebase;
};

/// The files a run reads, which it must never write: the configuration,
/// the areas file, the conference data file and the filebase, as far as
/// the system can tell which files they are. Returns how many it put into
/// `out`.
size_t input_identities(const RunFiles& files,
                        FileIdentity (&out)[kInputFileCount]);

/// Reports that a read of an open input failed with `error`: the message
/// naming the file as its open message would, then the reason.
void report_filebase_read_error(const RunFiles& files, int error);
void report_conference_data_read_error(const RunFiles& files, int error);
void report_areas_read_error(const RunFiles& files, int error);

/// Reports, as a failed read of the conference data file, that conference
/// `conference_number`'s record changed while the board was listed.
void report_conference_data_changed(const RunFiles& files,
                                    int16_t conference_number);

/// `program_path` with the extension of its file name (what follows the last
/// dot of the last part) replaced by `letters`, or "." and `letters` added
/// when the name has none. False when the result does not fit `size`.
bool companion_path(const char* program_path, const char* letters, char* out,
                    size_t size);

/// Reads the configuration and opens the areas file, the conference data
/// file and the filebase into `files`, in that order. The configuration is
/// `files->configuration_path` when set (a file the sysop named), else the
/// program's companion with the extension CFG; the areas file is the
/// configuration's companion with the extension ARE. A file that cannot be
/// opened, or a configuration of fewer than three lines or with one of
/// them too long, is reported on the console and gives 1; files opened
/// before it stay open. 0 when all are open.
int open_inputs(RunFiles* files, const char* program_path);

/// Closes the three inputs, reporting each close that fails.
void close_inputs(RunFiles* files);

#endif  // FYLOX_INPUT_INPUT_FILES_H_

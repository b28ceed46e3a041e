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

/// The configuration's lines that name the data files.
constexpr int kFilebaseLine = 1;
constexpr int kConferenceDataLine = 2;

/// The inputs, as a failure names them.
enum class InputName { kConfiguration, kAreas, kConferenceData, kFilebase };

/// What failed of an input.
enum class InputFault {
  kNone,
  kOpen,         // it could not be opened
  kRead,         // a read of it failed
  kClose,        // closing it failed
  kLineTooLong,  // a line of the configuration is longer than it may be
  kTooFewLines,  // the configuration ends before its third line
};

/// What happened to an input, for app/ to word: the stages that open,
/// read and close the inputs show nothing themselves.
struct InputFailure {
  InputFault fault;  // kNone: nothing failed
  InputName file;
  int error;  // the system's error number, for an open, read or close
  // The configuration's line concerned: the one too long, or for a data
  // file the one that names it; 0 for the other inputs.
  int line;
  int lines;  // kTooFewLines: how many the configuration has
  // The configuration was looked for beside the program, as none was
  // named: an installed program has none there.
  bool beside_program;
};

/// A failed read of the open input `file` with the system's error `error`,
/// with the configuration's line that names it.
InputFailure input_read_failure(InputName file, int error);

/// What close_inputs found: the closes that failed, in the order tried.
/// The configuration is not among them: it is closed once it is read.
struct InputsClosed {
  InputFailure failures[kInputFileCount - 1];
  size_t count;
};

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
/// them too long, ends it, and is what it returns; files opened before it
/// stay open. Fault kNone when all are open. Shows nothing.
InputFailure open_inputs(RunFiles* files, const char* program_path);

/// Closes the three inputs; returns each close that failed. Shows nothing.
InputsClosed close_inputs(RunFiles* files);

#endif  // FYLOX_INPUT_INPUT_FILES_H_

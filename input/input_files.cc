/*
 * Turns a configuration of three lines into open files and reports what went wrong as a value,
 * printing nothing. open_inputs fills a RunFiles step by step: it reads and closes the
 * configuration, takes the data paths from its first two lines and derives the areas path from the
 * configuration's own. It returns at the first failure, with the files opened before it left for
 * close_inputs. input_identities draws on the identity and the open files that open_inputs stored,
 * so it has to run after it.
 */
#include "input/input_files.h"

#include <cstring>

namespace {

// The zero fill leaves `lines` and `beside_program` unset; callers that need them, or another
// `line`, fill them in afterwards.
InputFailure failure_of(InputFault fault, InputName file, int error) {
  InputFailure failure{};
  failure.fault = fault;
  failure.file = file;
  failure.error = error;
  if (file == InputName::kFilebase) failure.line = kFilebaseLine;
  if (file == InputName::kConferenceData) failure.line = kConferenceDataLine;
  return failure;
}

}  // namespace

InputFailure input_read_failure(InputName file, int error) {
  return failure_of(InputFault::kRead, file, error);
}

size_t input_identities(const RunFiles& files,
                        FileIdentity (&out)[kInputFileCount]) {
  size_t count = 0;
  if (files.configuration_known) {
    out[count++] = files.configuration;
  }
  for (const File* file :
       {&files.areas.file, &files.conference_data, &files.filebase}) {
    // The index moves on only when the system told the identity, so the next file reuses the slot
    // of one that failed and `out` has no gaps.
    if (file_identity(file, &out[count])) ++count;
  }
  return count;
}

bool companion_path(const char* program_path, const char* letters, char* out,
                    size_t size) {
  const size_t length = std::strlen(program_path);
  const auto name =
      static_cast<size_t>(path_last_part(program_path) - program_path);
  size_t stem = length;
  // Goes back from the end to the start of the file name and no further, so /srv/bbs.d/fylox keeps
  // its folder's dot and gets the extension added at its end.
  for (size_t i = length; i > name; --i) {
    if (program_path[i - 1] == '.') {
      stem = i - 1;
      break;
    }
  }
  const size_t letters_length = std::strlen(letters);
  // Room for the stem, the dot, the letters and the NUL: /srv/fylox with CFG needs 10 + 1 + 3 + 1
  // = 15 bytes.
  if (stem + 1 + letters_length + 1 > size) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  std::memcpy(out, program_path, stem);
  out[stem] = '.';
  std::memcpy(out + stem + 1, letters, letters_length + 1);
  return true;
}

InputFailure open_inputs(RunFiles* files, const char* program_path) {
  // The configuration that --config named, or the one beside the program;
  // the areas file is the configuration's companion either way.
  const bool named = files->configuration_path[0] != '\0';
  if (!named) {
    companion_path(program_path, "CFG", files->configuration_path,
                   sizeof files->configuration_path);
  }
  const char* const configuration_path = files->configuration_path;
  DosText configuration{};
  if (!dos_text_open(&configuration, configuration_path)) {
    InputFailure failure = failure_of(
        InputFault::kOpen, InputName::kConfiguration, configuration.file.error);
    failure.beside_program = !named;
    return failure;
  }
  // Taken while the file is open, since it is closed again before this returns.
  files->configuration_known =
      file_identity(&configuration.file, &files->configuration);
  // A line is read whole, with room for one character more than it may
  // hold, so that a longer one is seen and refused instead of going on as
  // the next line. Of its text, which a NUL ends, only a line end is
  // dropped: a line without one keeps its last character.
  char line[kConfigurationLineLength + 2];
  char* const paths[] = {files->filebase_path, files->conference_data_path};
  int lines = 0;
  int too_long = 0;  // the line that is, if any
  while (lines < 3) {
    const size_t length = dos_text_read_line(&configuration, line, sizeof line);
    if (length == 0) break;
    // 4095 characters and a line end make 4096 and pass; 4096 characters without one do not. A
    // last line of up to 4095 needs no line end.
    if (line[length - 1] != '\n' && length > kConfigurationLineLength) {
      too_long = lines + 1;
      break;
    }
    if (lines == 2) {
      // The first character as read: an empty line's is its line end.
      files->separator = line[0];
    } else {
      size_t text = std::strlen(line);
      if (text > 0 && line[text - 1] == '\n') --text;
      std::memcpy(paths[lines], line, text);
      paths[lines][text] = '\0';
    }
    ++lines;
  }
  const int read_error = configuration.file.error;
  dos_text_close(&configuration);
  // A failed read is told first, as it can also cut the lines short. A line too long comes next:
  // it leaves `lines` at 2 or less and would otherwise be told as too few.
  if (read_error != 0) {
    return failure_of(InputFault::kRead, InputName::kConfiguration, read_error);
  }
  if (too_long != 0) {
    InputFailure failure =
        failure_of(InputFault::kLineTooLong, InputName::kConfiguration, 0);
    failure.line = too_long;
    return failure;
  }
  if (lines != 3) {
    InputFailure failure =
        failure_of(InputFault::kTooFewLines, InputName::kConfiguration, 0);
    failure.lines = lines;
    return failure;
  }
  const char* const filebase_path = files->filebase_path;
  const char* const conference_data_path = files->conference_data_path;

  companion_path(configuration_path, "ARE", files->areas_path,
                 sizeof files->areas_path);
  if (!dos_text_open(&files->areas, files->areas_path)) {
    return failure_of(InputFault::kOpen, InputName::kAreas,
                      files->areas.file.error);
  }
  if (!file_open_read(&files->conference_data, conference_data_path)) {
    return failure_of(InputFault::kOpen, InputName::kConferenceData,
                      files->conference_data.error);
  }
  if (!file_open_read(&files->filebase, filebase_path)) {
    return failure_of(InputFault::kOpen, InputName::kFilebase,
                      files->filebase.error);
  }
  return InputFailure{};
}

// Goes on after a failed close, so that one failure does not keep the later files from being
// closed.
InputsClosed close_inputs(RunFiles* files) {
  InputsClosed closed{};
  if (!dos_text_close(&files->areas)) {
    closed.failures[closed.count++] = failure_of(
        InputFault::kClose, InputName::kAreas, files->areas.file.error);
  }
  if (!file_close(&files->conference_data)) {
    closed.failures[closed.count++] =
        failure_of(InputFault::kClose, InputName::kConferenceData,
                   files->conference_data.error);
  }
  if (!file_close(&files->filebase)) {
    closed.failures[closed.count++] = failure_of(
        InputFault::kClose, InputName::kFilebase, files->filebase.error);
  }
  return closed;
}

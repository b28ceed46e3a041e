#include "input/input_files.h"

#include <cstdio>
#include <cstring>

#include "console/messages.h"
#include "platform/text/ascii.h"

namespace {

void upper_case(char* text) {
  for (; *text != '\0'; ++text) *text = ascii_upper(*text);
}

// A data file's path as the messages name it. The paths are opened as the
// configuration writes them, which is what a case-sensitive system needs,
// but named upper-cased, as DOS named them.
struct ShownPath {
  char text[kConfigurationLineLength + 1];
};

ShownPath shown_data_path(const char* path) {
  ShownPath shown;
  std::memcpy(shown.text, path, sizeof shown.text);
  upper_case(shown.text);
  return shown;
}

// The line of the configuration that names each data file.
constexpr int kFilebaseLine = 1;
constexpr int kConferenceDataLine = 2;

// The configuration file's own name, the last part of its path.
const char* configuration_name(const RunFiles& files) {
  const char* name = files.configuration_path;
  for (const char* at = name; *at != '\0'; ++at) {
    if (is_path_separator(*at)) name = at + 1;
  }
  return name;
}

void report_data_reason(const RunFiles& files, const char* path, int line,
                        int error) {
  report_data_reason_of(path, line, configuration_name(files), error);
}

void report_data_open_error(const RunFiles& files, const char* path, int line,
                            int error) {
  report_open_error(shown_data_path(path).text);
  report_data_reason(files, path, line, error);
}

}  // namespace

void report_filebase_read_error(const RunFiles& files, int error) {
  report_read_error(shown_data_path(files.filebase_path).text);
  report_data_reason(files, files.filebase_path, kFilebaseLine, error);
}

void report_conference_data_read_error(const RunFiles& files, int error) {
  report_read_error(shown_data_path(files.conference_data_path).text);
  report_data_reason(files, files.conference_data_path, kConferenceDataLine,
                     error);
}

void report_conference_data_changed(const RunFiles& files,
                                    int16_t conference_number) {
  report_read_error(shown_data_path(files.conference_data_path).text);
  char reason[128];
  conference_changed_text(conference_number, reason, sizeof reason);
  report_data_reason(files.conference_data_path, kConferenceDataLine,
                     configuration_name(files), reason);
}

void report_areas_read_error(const RunFiles& files, int error) {
  report_read_error(files.areas_path);
  report_reason_of(error);
}

size_t input_identities(const RunFiles& files,
                        FileIdentity (&out)[kInputFileCount]) {
  size_t count = 0;
  if (files.configuration_known) {
    out[count++] = files.configuration;
  }
  for (const File* file :
       {&files.areas.file, &files.conference_data, &files.filebase}) {
    if (file_identity(file, &out[count])) ++count;
  }
  return count;
}

bool companion_path(const char* program_path, const char* letters, char* out,
                    size_t size) {
  const size_t length = std::strlen(program_path);
  size_t name = length;
  while (name > 0 && !is_path_separator(program_path[name - 1])) --name;
  size_t stem = length;
  for (size_t i = length; i > name; --i) {
    if (program_path[i - 1] == '.') {
      stem = i - 1;
      break;
    }
  }
  const size_t letters_length = std::strlen(letters);
  if (stem + 1 + letters_length + 1 > size) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  std::memcpy(out, program_path, stem);
  out[stem] = '.';
  std::memcpy(out + stem + 1, letters, letters_length + 1);
  return true;
}

int open_inputs(RunFiles* files, const char* program_path) {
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
    report_open_error(configuration_path);
    report_reason_of(configuration.file.error);
    // An installed program has no configuration beside it.
    if (!named) report_configuration_hint();
    return 1;
  }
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
  if (read_error != 0) {
    report_read_error(configuration_path);
    report_reason_of(read_error);
    return 1;
  }
  if (too_long != 0) {
    report_read_error(configuration_path);
    char reason[64];
    std::snprintf(reason, sizeof reason, "line %d is longer than %d characters",
                  too_long, static_cast<int>(kConfigurationLineLength));
    report_reason(reason);
    return 1;
  }
  if (lines != 3) {
    report_read_error(configuration_path);
    char reason[96];
    std::snprintf(reason, sizeof reason,
                  "it has %d of its 3 lines (filebase, conference data file, "
                  "separator)",
                  lines);
    report_reason(reason);
    return 1;
  }
  const char* const filebase_path = files->filebase_path;
  const char* const conference_data_path = files->conference_data_path;

  companion_path(configuration_path, "ARE", files->areas_path,
                 sizeof files->areas_path);
  if (!dos_text_open(&files->areas, files->areas_path)) {
    report_open_error(files->areas_path);
    report_reason_of(files->areas.file.error);
    return 1;
  }
  if (!file_open_read(&files->conference_data, conference_data_path)) {
    report_data_open_error(*files, conference_data_path, kConferenceDataLine,
                           files->conference_data.error);
    return 1;
  }
  if (!file_open_read(&files->filebase, filebase_path)) {
    report_data_open_error(*files, filebase_path, kFilebaseLine,
                           files->filebase.error);
    return 1;
  }
  return 0;
}

void close_inputs(RunFiles* files) {
  if (!dos_text_close(&files->areas)) {
    report_close_error(files->areas_path);
    report_reason_of(files->areas.file.error);
  }
  if (!file_close(&files->conference_data)) {
    report_close_error("conference data file");
    report_data_reason(*files, files->conference_data_path, kConferenceDataLine,
                       files->conference_data.error);
  }
  if (!file_close(&files->filebase)) {
    report_close_error("filebase");
    report_data_reason(*files, files->filebase_path, kFilebaseLine,
                       files->filebase.error);
  }
}

#include "app/input_failures.h"

#include <cstdio>
#include <cstring>

#include "console/findings.h"
#include "console/messages.h"
#include "platform/text/ascii.h"

namespace {

// A data file's path as the messages name it. The paths are opened as the
// configuration writes them, which is what a case-sensitive system needs,
// but named upper-cased, as DOS named them.
struct ShownPath {
  char text[kConfigurationLineLength + 1];
};

ShownPath shown_data_path(const char* path) {
  ShownPath shown;
  std::memcpy(shown.text, path, sizeof shown.text);
  for (char* at = shown.text; *at != '\0'; ++at) *at = ascii_upper(*at);
  return shown;
}

// The configuration file's own name, the last part of its path.
const char* configuration_name(const RunFiles& files) {
  return path_last_part(files.configuration_path);
}

// The path a data file's failure line names, and the configuration's text
// of it that the reason line quotes; null for the other inputs.
const char* data_path(const RunFiles& files, InputName file) {
  switch (file) {
    case InputName::kFilebase:
      return files.filebase_path;
    case InputName::kConferenceData:
      return files.conference_data_path;
    default:
      return nullptr;
  }
}

// The file by the path its failure line names it by, kept in `shown` for a
// data file.
const char* failure_path(const RunFiles& files, InputName file,
                         ShownPath* shown) {
  const char* data = data_path(files, file);
  if (data != nullptr) {
    *shown = shown_data_path(data);
    return shown->text;
  }
  return file == InputName::kConfiguration ? files.configuration_path
                                           : files.areas_path;
}

// The failure line: which failure, and the file by its shown path. A data
// file's close names what it is, as its path was named when it opened.
void show_failure_line(const RunFiles& files, const InputFailure& failure) {
  ShownPath shown{};
  const char* path = failure_path(files, failure.file, &shown);
  switch (failure.fault) {
    case InputFault::kOpen:
      report_open_error(path);
      break;
    case InputFault::kClose:
      if (failure.file == InputName::kFilebase) path = "filebase";
      if (failure.file == InputName::kConferenceData) {
        path = "conference data file";
      }
      report_close_error(path);
      break;
    default:
      report_read_error(path);
      break;
  }
}

}  // namespace

void show_input_failure(const RunFiles& files, const InputFailure& failure) {
  if (failure.fault == InputFault::kNone) return;
  show_failure_line(files, failure);
  switch (failure.fault) {
    case InputFault::kLineTooLong:
      report_configuration_line_too_long(
          failure.line, static_cast<int>(kConfigurationLineLength));
      return;
    case InputFault::kTooFewLines:
      report_configuration_lines(failure.lines);
      return;
    default:
      break;
  }
  const char* data = data_path(files, failure.file);
  if (data != nullptr) {
    report_data_reason_of(data, failure.line, configuration_name(files),
                          failure.error);
    return;
  }
  report_reason_of(failure.error);
  if (failure.fault == InputFault::kOpen && failure.beside_program) {
    report_configuration_hint();
  }
}

void show_close_failures(const RunFiles& files, const InputsClosed& closed) {
  for (size_t i = 0; i < closed.count; ++i) {
    show_input_failure(files, closed.failures[i]);
  }
}

int open_inputs_shown(RunFiles* files, const char* program_path) {
  const InputFailure failure = open_inputs(files, program_path);
  show_input_failure(*files, failure);
  return failure.fault == InputFault::kNone ? 0 : 1;
}

void close_inputs_shown(RunFiles* files) {
  show_close_failures(*files, close_inputs(files));
}

void report_filebase_read_error(const RunFiles& files, int error) {
  show_input_failure(files, input_read_failure(InputName::kFilebase, error));
}

void report_conference_data_read_error(const RunFiles& files, int error) {
  show_input_failure(files,
                     input_read_failure(InputName::kConferenceData, error));
}

void report_areas_read_error(const RunFiles& files, int error) {
  show_input_failure(files, input_read_failure(InputName::kAreas, error));
}

namespace {

// The words of the separator's fault, or null when it has none.
void (*separator_words(SeparatorFault fault))(int, const Words&) {
  switch (fault) {
    case SeparatorFault::kLineEnd:
      return [](int, const Words& out) { separator_line_end_words(out); };
    case SeparatorFault::kControl:
      return separator_control_words;
    case SeparatorFault::kUtf8Lead:
      return separator_utf8_lead_words;
    case SeparatorFault::kNone:
      break;
  }
  return nullptr;
}

}  // namespace

void show_input_warnings(const InputWarnings& warnings) {
  if (warnings.areas_marked) show_warning(areas_marked_words);
  if (auto* words = separator_words(warnings.separator)) {
    show_warning(words, warnings.separator_byte);
  }
}

void say_input_warnings(const InputWarnings& warnings, const Words& out) {
  if (warnings.areas_marked) {
    words_put(out, "warning: ");
    areas_marked_words(out);
    words_put(out, "\n");
  }
  if (auto* words = separator_words(warnings.separator)) {
    words_put(out, "warning: ");
    words(warnings.separator_byte, out);
    words_put(out, "\n");
  }
}

void report_filebase_empty(const RunFiles& files) {
  report_read_error(shown_data_path(files.filebase_path).text);
  report_data_reason(files.filebase_path, kFilebaseLine,
                     configuration_name(files), kFilebaseEmptyText);
}

void report_conference_data_changed(const RunFiles& files,
                                    int16_t conference_number) {
  report_read_error(shown_data_path(files.conference_data_path).text);
  char reason[128];
  conference_changed_text(conference_number, reason, sizeof reason);
  report_data_reason(files.conference_data_path, kConferenceDataLine,
                     configuration_name(files), reason);
}

void report_listed_conferences_changed(const RunFiles& files, int missing,
                                       CountedFailure* named) {
  report_read_error(shown_data_path(files.conference_data_path).text);
  listed_conferences_changed_text(missing, named->reason, sizeof named->reason);
  report_data_reason(files.conference_data_path, kConferenceDataLine,
                     configuration_name(files), named->reason);
  ShownPath shown{};
  std::snprintf(named->name, sizeof named->name, "%s",
                failure_path(files, InputName::kConferenceData, &shown));
}

void name_read_failure(const RunFiles& files, InputName file, int error,
                       CountedFailure* named) {
  ShownPath shown{};
  std::snprintf(named->name, sizeof named->name, "%s",
                failure_path(files, file, &shown));
  // The words of its reason line, which for a data file follow the
  // configuration's text of the path.
  file_error_reason(error, named->reason, sizeof named->reason);
}

/*
 * Examines the open inputs in two stages. The first reads the opening bytes of the areas file and
 * classifies the separator; the second copies those results and adds the data files' sizes and a
 * scan for text after a Ctrl-Z. Two counting functions then turn the combined facts into failures
 * and notes. The areas file is read at explicit offsets, so nothing here moves its reading
 * position.
 */
#include "input/input_findings.h"

#include <cstddef>

#include "input/record_layout.h"

SeparatorFault separator_fault(char separator) {
  // Where plain char is signed, 0xE2 would be negative and pass for a control character below
  // 0x20.
  const auto byte = static_cast<unsigned char>(separator);
  if (byte == '\n' || byte == '\r') return SeparatorFault::kLineEnd;
  if (byte < 0x20 || byte == 0x7F) return SeparatorFault::kControl;
  // The bytes that start a sequence of two, three or four in UTF-8; a
  // continuation byte (0x80 to 0xBF) or one UTF-8 never uses is a code
  // page 437 character a sysop may mean.
  if (byte >= 0xC2 && byte <= 0xF4) return SeparatorFault::kUtf8Lead;
  return SeparatorFault::kNone;
}

bool starts_with_byte_order_mark(const File& file, int* error) {
  unsigned char start[3] = {};
  *error = 0;
  // A file shorter than three bytes gives a short count and so has no mark, without `*error` being
  // set.
  return file_read_at(&file, 0, start, sizeof start, error) == sizeof start &&
         start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
}

InputWarnings find_input_warnings(const RunFiles& files) {
  InputWarnings warnings{};
  warnings.areas_marked =
      starts_with_byte_order_mark(files.areas.file, &warnings.areas_error);
  warnings.separator = separator_fault(files.separator);
  warnings.separator_byte = static_cast<unsigned char>(files.separator);
  return warnings;
}

int count_input_warnings(const InputWarnings& warnings) {
  return static_cast<int>(warnings.areas_marked) +
         static_cast<int>(warnings.separator != SeparatorFault::kNone);
}

int line_of_early_end(const File& file) {
  char chunk[4096];
  int64_t at = 0;
  // `line` and `ended` carry over between chunks, so a Ctrl-Z that closes one chunk still counts
  // in the next.
  int line = 1;
  bool ended = false;
  for (;;) {
    int error = 0;
    const size_t count = file_read_at(&file, at, chunk, sizeof chunk, &error);
    // A failed read is taken as the end of the file, so it too gives 0.
    if (count == 0) return 0;
    for (size_t i = 0; i < count; ++i) {
      const char c = chunk[i];
      if (!ended) {
        // Lines are counted only up to the Ctrl-Z, so `line` stays at the one holding it.
        if (c == '\n') ++line;
        ended = c == '\x1A';
      } else if (c != '\r' && c != '\n' && c != '\x1A') {
        return line;
      }
    }
    at += static_cast<int64_t>(count);
  }
}

InputFaults find_input_faults(RunFiles* files, const InputWarnings& warnings) {
  InputFaults faults{};
  faults.warnings = warnings;
  faults.filebase_size = file_size(&files->filebase);
  faults.conference_size = file_size(&files->conference_data);
  faults.areas_end_line = line_of_early_end(files->areas.file);
  const auto filebase_record = static_cast<int64_t>(kFilebaseRecordSize);
  const auto conference_record = static_cast<int64_t>(kConferenceRecordSize);
  faults.filebase_empty = faults.filebase_size < filebase_record;
  faults.filebase_partial = faults.filebase_size % filebase_record != 0;
  faults.conference_partial = faults.conference_size % conference_record != 0;
  // A partial size is required because some sizes fit both layouts: two empty files would
  // otherwise look swapped.
  faults.maybe_swapped =
      (faults.filebase_partial || faults.conference_partial) &&
      faults.filebase_size % conference_record == 0 &&
      faults.conference_size % filebase_record == 0;
  return faults;
}

int input_warning_count(const InputFaults& faults) {
  return count_input_warnings(faults.warnings) +
         static_cast<int>(faults.warnings.areas_error != 0) +
         static_cast<int>(faults.filebase_empty);
}

int input_note_count(const InputFaults& faults) {
  return static_cast<int>(faults.filebase_partial) +
         static_cast<int>(faults.conference_partial) +
         static_cast<int>(faults.areas_end_line != 0);
}

bool configuration_starts_with_mark(const char* path) {
  File configuration{};
  if (!file_open_read(&configuration, path)) return false;
  int error = 0;
  const bool marked = starts_with_byte_order_mark(configuration, &error);
  file_close(&configuration);
  return marked;
}

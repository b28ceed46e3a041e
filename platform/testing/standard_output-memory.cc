// Standard output for the fuzzing build: kept in memory, not printed, so that
// millions of runs do not flood the fuzzer's own output.

#include <string>

#include "platform/standard_output.h"

std::string g_standard_output;

void standard_output_write(const char* text) { g_standard_output += text; }

void standard_error_write(const char*) {}

bool standard_output_failed() { return false; }

bool standard_output_reader_gone() { return false; }

void standard_output_failure_reason(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
}

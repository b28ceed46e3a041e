// Standard output through the C library's stream, which is a text stream
// everywhere: POSIX keeps each "\n" as it is (a terminal driver adds the CR),
// Windows writes it as CR LF. The same code serves both.

#include "platform/standard_output.h"

#include <cstdio>
#include <cstring>

#include "platform/terminal.h"

namespace {

bool g_failed = false;

}  // namespace

void standard_output_write(const char* text) {
  // The console's text comes first on a shared screen.
  terminal_flush();
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    g_failed = true;
  }
  terminal_note_standard_output(text, std::strlen(text));
}

void standard_error_write(const char* text) {
  terminal_flush();
  std::fputs(text, stderr);
  std::fflush(stderr);
}

bool standard_output_failed() { return g_failed || std::ferror(stdout); }

#include <cstdio>
#include <cstring>

#include "platform/standard_output.h"
#include "platform/terminal.h"

void standard_output_write(const char* text) {
  // The console's text comes first on a shared screen.
  terminal_flush();
  // Standard output is a text stream: the C library writes each "\n" as
  // CR LF, the platform's line end.
  std::fputs(text, stdout);
  std::fflush(stdout);
  terminal_note_standard_output(text, std::strlen(text));
}

#include <cstdio>
#include <cstring>

#include "platform/standard_output.h"
#include "platform/terminal.h"

void standard_output_write(const char* text) {
  // The console's text comes first on a shared screen.
  terminal_flush();
  // POSIX text streams keep "\n" as it is; a terminal driver adds the CR.
  std::fputs(text, stdout);
  std::fflush(stdout);
  terminal_note_standard_output(text, std::strlen(text));
}

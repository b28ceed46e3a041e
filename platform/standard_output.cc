// Standard output through the C library's stream, which is a text stream
// everywhere: POSIX keeps each "\n" as it is (a terminal driver adds the CR),
// Windows writes it as CR LF. The same code serves both.

#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log_file.h"
#include "platform/terminal.h"
#include "platform/text/ascii.h"

namespace {

bool g_failed = false;
int g_error = 0;  // of the first write that failed

}  // namespace

void standard_output_write(const char* text) {
  // The console's text comes first on a shared screen.
  terminal_flush();
  errno = 0;
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    if (!g_failed) g_error = errno;
    g_failed = true;
  }
  terminal_note_standard_output(text, std::strlen(text));
  log_file_note_standard_output(text, std::strlen(text));
}

void standard_error_write(const char* text) {
  terminal_flush();
  std::fputs(text, stderr);
  std::fflush(stderr);
}

bool standard_output_failed() { return g_failed || std::ferror(stdout); }

bool standard_output_reader_gone() { return g_failed && g_error == EPIPE; }

void standard_output_failure_reason(char* out, size_t size) {
  const char* words = nullptr;
  switch (g_error) {
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
      words = "disk full";
      break;
    case EBADF:
      words = "standard output is closed";
      break;
    case EPIPE:
      words = "the pipe's reader has gone";
      break;
    case 0:
      words = "the system gave no reason";
      break;
    default:
      words = std::strerror(g_error);
  }
  std::snprintf(out, size, "%s", words);
  if (size > 0) out[0] = ascii_lower(out[0]);
}

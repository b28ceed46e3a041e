// The log file, the same on every system over system_log.h. The console's
// text is turned into the log's lines as they come and each line written
// whole once it ends. Every change to what is gathered happens within an
// interrupt step (platform/interrupt.h), so that the handler, which ends
// the log with the interrupt line, finds it between two lines' writes or
// the gathering of one: on POSIX the step holds the signal back on the
// thread that writes, on Windows the handler waits for it, and no step
// begins after a request, so nothing is written twice or lost.

#include "platform/log_file.h"

#include <cstring>

#include "platform/interrupt.h"
#include "platform/interrupt_line.h"
#include "platform/system_log.h"
#include "platform/text/log_text.h"

namespace {

struct LogFile {
  bool open;
  intptr_t handle;
  LogText text;
  LogText standard_output;  // its own stream, with its own line ends
  bool failed;
  int error;  // of the first write that failed
  bool identified;
  FileIdentity identity;
  // The line being gathered, up to its LF. A line longer than this, which
  // no message is, goes in pieces.
  char line[32768];
  size_t length;
};

LogFile g_log;

void send(const char* bytes, size_t length) {
  if (g_log.failed || length == 0) return;
  int error = 0;
  if (!system_log_write(g_log.handle, bytes, length, &error)) {
    g_log.failed = true;
    g_log.error = error;
  }
}

// Gathers `length` bytes of console text in `form`; each line is sent as
// it ends.
void gather(LogText* form, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (g_log.length + kLogBytesPerByte > sizeof g_log.line) {
      send(g_log.line, g_log.length);
      g_log.length = 0;
    }
    const size_t used =
        log_text_convert(form, text + i, 1, g_log.line + g_log.length);
    g_log.length += used;
    if (used > 0 && g_log.line[g_log.length - 1] == '\n') {
      send(g_log.line, g_log.length);
      g_log.length = 0;
    }
  }
}

}  // namespace

// How often a log renamed away between the open and the lock is opened
// again before the run gives up: each time another rotation came between
// the two calls.
constexpr int kMostOpens = 8;

LogOpened log_open_locked(const char* path, intptr_t* handle, int* error) {
  for (int attempt = 0; attempt < kMostOpens; ++attempt) {
    const LogOpened opened = system_log_open_once(path, handle, error);
    if (opened != LogOpened::kOpened) return opened;
    if (system_log_leads_to(path, *handle)) return opened;
    // Renamed away meanwhile: the lock is on the old file.
    system_log_close(*handle);
    *handle = -1;
  }
  *error = kSystemLogRenamedAway;
  return LogOpened::kLockFailed;
}

LogOpened log_file_open(const char* path, int* error) {
  intptr_t handle = -1;
  const LogOpened opened = log_open_locked(path, &handle, error);
  if (opened == LogOpened::kOpened) {
    g_log.handle = handle;
    g_log.open = true;
    // The locked file's own, not what the name leads to by now: a link or
    // another file put there since would have the reports refused for
    // that one, and this one left to be replaced.
    const File locked{true, false, 0, handle};
    g_log.identified = file_identity(&locked, &g_log.identity);
  }
  return opened;
}

void log_file_let_go() {
  if (!g_log.open) return;
  system_log_close(g_log.handle);
  g_log.open = false;
  g_log.handle = -1;
}

bool log_file_is_open() { return g_log.open; }

bool log_file_identity(FileIdentity* identity) {
  if (!g_log.open || !g_log.identified) return false;
  *identity = g_log.identity;
  return true;
}

size_t log_file_read_before(const char* path, int64_t* end, char* out,
                            size_t size) {
  return system_log_read_before(path, end, out, size);
}

bool log_file_append_line(const char* path, const char* text) {
  const intptr_t handle = system_log_open_unlocked(path);
  if (handle == -1) return false;
  int error = 0;
  const bool written =
      system_log_write(handle, text, std::strlen(text), &error);
  system_log_close(handle);
  return written;
}

void log_file_write(const char* text, size_t length, bool data) {
  if (!g_log.open) return;
  InterruptStepScope step;
  // After a request the handler ends the log; nothing comes after it.
  if (!step.begun()) return;
  g_log.text.data = data;
  gather(&g_log.text, text, length);
  g_log.text.data = false;
}

void log_file_note_standard_output(const char* text, size_t length) {
  if (!g_log.open) return;
  InterruptStepScope step;
  if (step.begun()) gather(&g_log.standard_output, text, length);
}

bool log_file_failed(int* error) {
  if (g_log.failed) *error = g_log.error;
  return g_log.failed;
}

void log_file_on_interrupt(const char* request) {
  char text[kInterruptTextSize];
  log_file_on_interrupt_text(text, interrupt_line_text(request, text));
}

void log_file_on_interrupt_text(const char* text, size_t length) {
  if (!g_log.open) return;
  // A line cut short by the request is ended first, as a log on standard
  // error ends it, so the interrupt line stands on its own.
  if (g_log.length > 0) {
    if (g_log.length == sizeof g_log.line) --g_log.length;
    g_log.line[g_log.length++] = '\n';
    send(g_log.line, g_log.length);
    g_log.length = 0;
  }
  char line[kInterruptTextSize * kLogBytesPerByte];
  LogText log{};
  send(line, log_text_convert(&log, text, length, line));
}

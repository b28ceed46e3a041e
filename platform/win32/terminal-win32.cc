// The console on Windows, written to standard error. When that is a console,
// it is drawn through the console interface. Its colour
// attributes use the PC's colour numbers (blue 1, green 2, red 4, bright 8,
// the background in the high four bits), so they are set as they stand.
// Its cursor moves as the PC's did, to the next line at once after the last
// column; only LF, which the console would take as a new line, is moved
// here by hand, one line down in the same column. Anywhere else (a file, a
// pipe, a scheduled task) it is the plain log of platform/text/log_text.h, byte
// for byte as on POSIX.
//
// The interrupt handler runs on a thread of its own while the program's go
// on, so every operation holds one lock; the handler takes it for good, so
// that its line is the console's last.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/interrupt.h"
#include "platform/interrupt_line.h"
#include "platform/terminal.h"
#include "platform/text/cp437.h"
#include "platform/text/log_filter.h"
#include "platform/text/log_text.h"

namespace {

// Everything the console knows of its device.
struct Terminal {
  HANDLE output = INVALID_HANDLE_VALUE;
  bool screen = false;    // a console, drawn on
  bool colour = false;    // and given colours (NO_COLOR unset or empty)
  bool given_up = false;  // a write to the log failed
  // A log that gets only what a sysop must read, the whole console going
  // to a log file (terminal_show_failures_only).
  bool failures_only = false;
  WORD original = 0;  // the console's attributes before the program
  WORD current = 0;
  LogText log{};
};

Terminal g_terminal;
// Read by the interrupt handler's thread.
volatile LONG g_changed = 0;

// Held by each console operation, and by the interrupt handler to the end.
SRWLOCK g_lock = SRWLOCK_INIT;
// The log's last byte sent was not a line's end.
bool g_log_line_open = false;

// The lines a log that gets only failures passes.
LogFilter g_filter;

class Locked {
 public:
  Locked() { ::AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ::ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

bool has_output() {
  return g_terminal.output != INVALID_HANDLE_VALUE &&
         g_terminal.output != nullptr;
}

void send(const char* bytes, size_t length) {
  while (length > 0 && !g_terminal.given_up) {
    DWORD n = 0;
    if (!::WriteFile(g_terminal.output, bytes, static_cast<DWORD>(length), &n,
                     nullptr) ||
        n == 0) {
      g_terminal.given_up = true;  // the run's work does not depend on it
      return;
    }
    g_log_line_open = bytes[n - 1] != '\n';
    bytes += n;
    length -= n;
  }
}

void write_log(const char* text, size_t length) {
  log_write(&g_terminal.log, g_terminal.failures_only ? &g_filter : nullptr,
            text, length, send);
}

void write_glyphs(const wchar_t* text, size_t length) {
  DWORD written = 0;
  if (length > 0) {
    ::WriteConsoleW(g_terminal.output, text, static_cast<DWORD>(length),
                    &written, nullptr);
  }
}

void line_feed() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_terminal.output, &info)) return;
  COORD at = info.dwCursorPosition;
  if (at.Y + 1 < info.dwSize.Y) {
    ++at.Y;
  } else {
    write_glyphs(L"\n", 1);  // scrolls the buffer up one line
  }
  ::SetConsoleCursorPosition(g_terminal.output, at);
}

void carriage_return() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_terminal.output, &info)) return;
  COORD at = info.dwCursorPosition;
  at.X = 0;
  ::SetConsoleCursorPosition(g_terminal.output, at);
}

void apply_colours() {
  g_changed = 1;
  ::SetConsoleTextAttribute(g_terminal.output, g_terminal.current);
}

void write_text(const char* text, size_t length) {
  if (!has_output()) return;
  if (!g_terminal.screen) {
    write_log(text, length);
    return;
  }
  wchar_t run[512];
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool control =
        byte == '\n' || byte == '\r' || byte == '\a' || byte == '\b';
    if (control || used == sizeof run / sizeof run[0]) {
      write_glyphs(run, used);
      used = 0;
    }
    switch (byte) {
      case '\n':
        line_feed();
        break;
      case '\r':
        carriage_return();
        break;
      case '\a':
        write_glyphs(L"\a", 1);
        break;
      case '\b':
        write_glyphs(L"\b", 1);
        break;
      default:
        run[used++] = static_cast<wchar_t>(cp437_code_point(byte));
    }
  }
  write_glyphs(run, used);
}

// Whether the cursor's row holds anything from the cursor on: a counter
// the cursor went back to the start of.
bool rest_of_row_shown(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  wchar_t cells[256];
  const SHORT left =
      static_cast<SHORT>(info.dwSize.X - info.dwCursorPosition.X);
  const DWORD count = static_cast<DWORD>(left < 256 ? left : 256);
  DWORD read = 0;
  if (!::ReadConsoleOutputCharacterW(g_terminal.output, cells, count,
                                     info.dwCursorPosition, &read)) {
    return true;
  }
  for (DWORD i = 0; i < read; ++i) {
    if (cells[i] != L' ') return true;
  }
  return false;
}

// Moves to the start of a row or line of the console's own, below anything
// shown: a counter stays as it stood.
void start_own_row() {
  if (!g_terminal.screen) {
    if (g_log_line_open) send("\n", 1);
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_terminal.output, &info)) return;
  if (info.dwCursorPosition.X != 0 || rest_of_row_shown(info)) {
    line_feed();
    carriage_return();
  }
}

// How long the handler waits for an operation under way (a write to a
// log nobody reads): a request to end the program ends it.
constexpr DWORD kLockWait = 2000;  // milliseconds

}  // namespace

// The handler holds the lock from its first line on.
static bool g_handler_locked = false;

// Runs on the handler's thread. The lock, once taken, is kept: nothing
// else is shown before the process ends.
void terminal_on_interrupt_text(const char* text, size_t length, bool last) {
  const ULONGLONG deadline = ::GetTickCount64() + kLockWait;
  bool locked = g_handler_locked || ::TryAcquireSRWLockExclusive(&g_lock) != 0;
  while (!locked && ::GetTickCount64() < deadline) {
    ::Sleep(1);
    locked = ::TryAcquireSRWLockExclusive(&g_lock) != 0;
  }
  if (!locked) return;
  g_handler_locked = true;
  if (has_output() && !g_terminal.given_up && length > 0) {
    // A log of failures only has held its start line back until now,
    // unless a failure came: the interrupt line is one, and comes under it.
    size_t held_length = 0;
    if (const char* held = g_terminal.failures_only
                               ? log_filter_release(&g_filter, &held_length)
                               : nullptr) {
      send(held, held_length);
    }
    start_own_row();
    if (g_terminal.colour) {
      g_terminal.current = static_cast<WORD>((g_terminal.current & 0xFFF0) |
                                             (interrupt_line_colour() & 15));
      apply_colours();
    }
    write_text(text, length);
  }
  if (last && g_changed) {
    ::SetConsoleTextAttribute(g_terminal.output, g_terminal.original);
  }
}

void terminal_open() {
  Locked locked;
  g_terminal = Terminal{};
  g_filter = LogFilter{};
  g_log_line_open = false;
  g_terminal.output = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (g_terminal.output != INVALID_HANDLE_VALUE &&
      g_terminal.output != nullptr &&
      ::GetConsoleMode(g_terminal.output, &mode) &&
      ::GetConsoleScreenBufferInfo(g_terminal.output, &info)) {
    g_terminal.screen = true;
    const char* no_colour = std::getenv("NO_COLOR");
    g_terminal.colour = no_colour == nullptr || no_colour[0] == '\0';
    g_terminal.original = g_terminal.current = info.wAttributes;
  }
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(terminal_close);
  }
}

bool terminal_is_log() { return has_output() && !g_terminal.screen; }

void terminal_show_failures_only() {
  Locked locked;
  if (has_output() && !g_terminal.screen) g_terminal.failures_only = true;
}

void terminal_close() {
  Locked locked;
  if (!g_changed) return;
  ::SetConsoleTextAttribute(g_terminal.output, g_terminal.original);
  g_changed = 0;
}

void terminal_flush() {}

void terminal_clear() {
  Locked locked;
  if (!g_terminal.screen) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_terminal.output, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y;
  const COORD home = {0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(g_terminal.output, L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(g_terminal.output, g_terminal.current, cells,
                               home, &done);
  ::SetConsoleCursorPosition(g_terminal.output, home);
}

void terminal_set_foreground(int colour) {
  Locked locked;
  if (!g_terminal.colour) return;
  g_terminal.current =
      static_cast<WORD>((g_terminal.current & 0xFFF0) | (colour & 15));
  apply_colours();
}

void terminal_set_background(int colour) {
  Locked locked;
  if (!g_terminal.colour) return;
  g_terminal.current =
      static_cast<WORD>((g_terminal.current & 0xFF0F) | ((colour & 7) << 4));
  apply_colours();
}

void terminal_write_data(const char* text, size_t length) {
  Locked locked;
  if (!g_terminal.screen && has_output()) {
    g_terminal.log.data = true;
    write_log(text, length);
    g_terminal.log.data = false;
    return;
  }
  write_text(text, length);
}

void terminal_write(const char* text, size_t length) {
  Locked locked;
  write_text(text, length);
}

void terminal_write_progress(const char* text, size_t length) {
  Locked locked;
  if (g_terminal.screen) write_text(text, length);
}

// The console keeps its own cursor, whoever writes to it.
void terminal_note_standard_output(const char*, size_t) {}

// The console on Windows, through the console interface. Its colour
// attributes use the PC's colour numbers (blue 1, green 2, red 4, bright 8,
// the background in the high four bits), so they are set as they stand.
// Its cursor moves as the PC's did, to the next line at once after the last
// column; only LF, which the console would take as a new line, is moved
// here by hand, one line down in the same column.

#include <windows.h>

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"

namespace {

HANDLE g_output = INVALID_HANDLE_VALUE;
bool g_screen = false;
WORD g_original = 0;  // the console's attributes before the program
WORD g_current = 0;
volatile LONG g_changed = 0;

void write_log(const char* bytes, size_t length) {
  while (length > 0) {
    DWORD n = 0;
    if (!::WriteFile(g_output, bytes, static_cast<DWORD>(length), &n,
                     nullptr) ||
        n == 0) {
      return;  // A console that cannot be written to is not worth failing for.
    }
    bytes += n;
    length -= n;
  }
}

void write_glyphs(const wchar_t* text, size_t length) {
  DWORD written = 0;
  if (length > 0) {
    ::WriteConsoleW(g_output, text, static_cast<DWORD>(length), &written,
                    nullptr);
  }
}

void line_feed() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_output, &info)) return;
  COORD at = info.dwCursorPosition;
  if (at.Y + 1 < info.dwSize.Y) {
    ++at.Y;
  } else {
    write_glyphs(L"\n", 1);  // scrolls the buffer up one line
  }
  ::SetConsoleCursorPosition(g_output, at);
}

void carriage_return() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_output, &info)) return;
  COORD at = info.dwCursorPosition;
  at.X = 0;
  ::SetConsoleCursorPosition(g_output, at);
}

void apply_colours() {
  g_changed = 1;
  ::SetConsoleTextAttribute(g_output, g_current);
}

}  // namespace

void terminal_on_interrupt() {
  if (g_screen && g_changed) ::SetConsoleTextAttribute(g_output, g_original);
}

void terminal_open() {
  const HANDLE console = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console != INVALID_HANDLE_VALUE &&
      ::GetConsoleScreenBufferInfo(console, &info)) {
    g_output = console;
    g_screen = true;
    g_original = g_current = info.wAttributes;
  } else {
    if (console != INVALID_HANDLE_VALUE) ::CloseHandle(console);
    g_output = ::GetStdHandle(STD_ERROR_HANDLE);
    g_screen = false;
  }
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(terminal_close);
  }
}

void terminal_close() {
  if (!g_screen || !g_changed) return;
  ::SetConsoleTextAttribute(g_output, g_original);
  g_changed = 0;
}

void terminal_flush() {}

void terminal_clear() {
  if (!g_screen) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(g_output, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y;
  const COORD home = {0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(g_output, L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(g_output, g_current, cells, home, &done);
  ::SetConsoleCursorPosition(g_output, home);
}

void terminal_set_foreground(int colour) {
  if (!g_screen) return;
  g_current = static_cast<WORD>((g_current & 0xFFF0) | (colour & 15));
  apply_colours();
}

void terminal_set_background(int colour) {
  if (!g_screen) return;
  g_current = static_cast<WORD>((g_current & 0xFF0F) | ((colour & 7) << 4));
  apply_colours();
}

void terminal_write(const char* text, size_t length) {
  if (g_output == INVALID_HANDLE_VALUE || g_output == nullptr) return;
  if (!g_screen) {
    // A plain log, as on POSIX: glyphs in UTF-8, controls as they stand.
    char out[1024];
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
      if (used + 3 > sizeof out) {
        write_log(out, used);
        used = 0;
      }
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == '\n' || byte == '\r' || byte == '\a' || byte == '\b') {
        out[used++] = static_cast<char>(byte);
      } else {
        used += cp437_to_utf8(byte, out + used);
      }
    }
    write_log(out, used);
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

// The console keeps its own cursor, whoever writes to it.
void terminal_note_standard_output(const char*, size_t) {}

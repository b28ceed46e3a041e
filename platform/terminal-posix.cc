// The console on a POSIX terminal.
//
// A PC screen and a terminal differ in three ways that matter here, and each
// is bridged below rather than by changing the terminal's settings (which
// would then have to be restored on every way out):
//  - The terminal driver turns LF into CR LF. The console's LF keeps the
//    column, so it is sent as IND (ESC D): one line down, scrolling at the
//    bottom, column unchanged.
//  - A terminal that has written its last column waits with the wrap until
//    the next glyph. The PC cursor moves to the next line at once, so after
//    the last column we send CR IND ourselves. That needs the cursor's
//    column, which is tracked here from every byte that reaches the screen.
//  - The screen shows code page 437; the terminal wants UTF-8.
//
// Output is gathered and handed to the system at most every 20 ms, and at
// once when a line ends: a progress counter rewritten a hundred times a
// second would otherwise cost more than the work it reports. The bytes are
// the same either way.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/interrupt.h"
#include "platform/terminal-posix.h"
#include "platform/terminal.h"

namespace {

constexpr char kReset[] = "\x1b[0m";
constexpr char kIndex[] =
    "\x1b"
    "D";

// PC colour order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kDefaultWidth = 80;

constexpr int64_t kFlushInterval = 20'000'000;  // nanoseconds

int g_fd = -1;
bool g_screen = false;
// Standard output shows on this terminal's screen too.
bool g_shares_standard_output = false;
int g_column = 0;
// Something was drawn since the colours were last reset.
bool g_drawn = false;
// The screen's width, asked again after the terminal was resized.
int g_width = 0;
volatile sig_atomic_t g_resized = 1;

char g_pending[4096];
volatile size_t g_pending_length = 0;
int64_t g_last_flush = INT64_MIN / 2;

int64_t now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void send(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(g_fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // A console that cannot be written to is not worth failing for.
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void flush_pending() {
  // Emptied first, so that a signal arriving meanwhile does not send it twice.
  const size_t length = g_pending_length;
  g_pending_length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  send(g_pending, length);
  g_last_flush = now();
}

void write_all(const char* bytes, size_t length) {
  g_drawn = true;
  if (g_pending_length + length > sizeof g_pending) flush_pending();
  if (length > sizeof g_pending) {
    send(bytes, length);
    return;
  }
  std::memcpy(g_pending + g_pending_length, bytes, length);
  // The bytes are in place before a signal handler can see them counted.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_pending_length += length;
}

// Ends each console operation: what is gathered goes out when a line ended
// or the last flush is long enough ago.
void settle(bool line_ended) {
  if (g_pending_length == 0) return;
  if (line_ended || now() - g_last_flush >= kFlushInterval) flush_pending();
}

void note_resize(int) { g_resized = 1; }

int screen_width() {
  if (g_resized) {
    g_resized = 0;
    winsize size{};
    g_width = ::ioctl(g_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
                  ? size.ws_col
                  : kDefaultWidth;
  }
  return g_width;
}

void watch_resizes() {
  struct sigaction previous {};
  if (::sigaction(SIGWINCH, nullptr, &previous) != 0 ||
      previous.sa_handler != SIG_DFL) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = note_resize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool same_device(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

void send_sgr(int code) {
  char text[8];
  size_t n = 0;
  text[n++] = '\x1b';
  text[n++] = '[';
  if (code >= 100) text[n++] = static_cast<char>('0' + code / 100);
  text[n++] = static_cast<char>('0' + code / 10 % 10);
  text[n++] = static_cast<char>('0' + code % 10);
  text[n++] = 'm';
  write_all(text, n);
  settle(false);
}

}  // namespace

// What is gathered, then the reset: only async-signal-safe calls.
void terminal_on_interrupt() {
  if (g_fd < 0 || !g_screen) return;
  ssize_t ignored = ::write(g_fd, g_pending, g_pending_length);
  ignored = ::write(g_fd, kReset, sizeof kReset - 1);
  (void)ignored;
}

void terminal_open_descriptor(int fd, bool screen) {
  g_fd = fd;
  g_screen = screen;
  g_column = 0;
  g_pending_length = 0;
  g_last_flush = INT64_MIN / 2;
  g_resized = 1;
  g_shares_standard_output = screen && same_device(fd, STDOUT_FILENO);
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(terminal_close);
  }
  if (!screen) return;
  watch_resizes();
  // Start from the terminal's own colours, whatever an earlier program left.
  write_all(kReset, sizeof kReset - 1);
  flush_pending();
  g_drawn = false;
}

void terminal_open() {
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    terminal_open_descriptor(fd, true);
  } else {
    terminal_open_descriptor(STDERR_FILENO, false);
  }
}

void terminal_flush() {
  if (g_fd >= 0 && g_pending_length > 0) flush_pending();
}

void terminal_close() {
  if (g_fd < 0) return;
  if (g_screen && g_drawn) {
    write_all(kReset, sizeof kReset - 1);
    g_drawn = false;
  }
  terminal_flush();
}

void terminal_clear() {
  if (g_fd < 0 || !g_screen) return;
  // ED 2 erases in the current background colour; CUP homes the cursor.
  constexpr char kClear[] = "\x1b[2J\x1b[H";
  write_all(kClear, sizeof kClear - 1);
  g_column = 0;
  settle(false);
}

void terminal_set_foreground(int colour) {
  if (g_fd < 0 || !g_screen) return;
  colour &= 15;
  send_sgr(colour < 8 ? 30 + kAnsiColour[colour]
                      : 90 + kAnsiColour[colour - 8]);
}

void terminal_set_background(int colour) {
  if (g_fd < 0 || !g_screen) return;
  send_sgr(40 + kAnsiColour[colour & 7]);
}

void terminal_write(const char* text, size_t length) {
  if (g_fd < 0) return;
  const int width = g_screen ? screen_width() : 0;
  char out[1024];
  size_t used = 0;
  bool line_ended = false;
  for (size_t i = 0; i < length; ++i) {
    if (used + 8 > sizeof out) {
      write_all(out, used);
      used = 0;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '\n':
        line_ended = true;
        if (g_screen) {
          std::memcpy(out + used, kIndex, 2);
          used += 2;
        } else {
          out[used++] = '\n';
        }
        continue;
      case '\r':
        out[used++] = '\r';
        g_column = 0;
        continue;
      case '\a':
        out[used++] = '\a';
        continue;
      case '\b':
        if (!g_screen) {
          out[used++] = '\b';
        } else if (g_column > 0) {
          out[used++] = '\b';
          --g_column;
        }
        continue;
      default:
        // Printable ASCII is its own glyph, and nearly all the text there is.
        if (byte >= 0x20 && byte < 0x7F) {
          out[used++] = static_cast<char>(byte);
        } else {
          used += cp437_to_utf8(byte, out + used);
        }
        if (g_screen && ++g_column >= width) {
          out[used++] = '\r';
          std::memcpy(out + used, kIndex, 2);
          used += 2;
          g_column = 0;
        }
    }
  }
  write_all(out, used);
  settle(line_ended);
}

void terminal_note_standard_output(const char* text, size_t length) {
  if (!g_shares_standard_output) return;
  const int width = screen_width();
  for (size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '\n':  // The terminal driver sends it as CR LF.
      case '\r':
        g_column = 0;
        break;
      case '\b':
        if (g_column > 0) --g_column;
        break;
      case '\a':
        break;
      default:
        if (++g_column >= width) g_column = 0;
    }
  }
}

// The console on POSIX systems, written to standard error.
//
// When standard error is a terminal, the console draws there as on the PC
// screen. A PC screen and a terminal differ in three ways that matter, and
// each is bridged here rather than by changing the terminal's settings
// (which would then have to be restored on every way out):
//  - The terminal driver turns LF into CR LF. The console's LF keeps the
//    column, so it is sent as IND (ESC D): one line down, scrolling at the
//    bottom, column unchanged.
//  - A terminal that has written its last column waits with the wrap until
//    the next glyph. The PC cursor moves to the next line at once, so after
//    the last column we send CR IND ourselves. That needs the cursor's
//    column, which is tracked here from every byte that reaches the screen.
//  - The screen shows code page 437; the terminal wants UTF-8.
//
// Anywhere else (a file, a pipe, a dumb terminal) the console is a plain
// log, in the form platform/text/log_text.h describes.
//
// Output is gathered and handed to the system at most every 20 ms, and at
// once when a line ends: a progress counter rewritten a hundred times a
// second would otherwise cost more than the work it reports. The bytes are
// the same either way. A console that cannot be written (a closed pipe, a
// full disk) is given up: the run's work does not depend on it.

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/interrupt.h"
#include "platform/interrupt_line.h"
#include "platform/posix/terminal-posix.h"
#include "platform/terminal.h"
#include "platform/text/cp437.h"
#include "platform/text/log_filter.h"
#include "platform/text/log_text.h"

namespace {

constexpr char kReset[] = "\x1b[0m";
constexpr char kIndex[] =
    "\x1b"
    "D";

// PC colour order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kDefaultWidth = 80;

constexpr int64_t kFlushInterval = 20'000'000;  // nanoseconds

// Everything the console knows of its device, reset as one when it opens.
struct Terminal {
  int fd = -1;
  bool screen = false;    // draws with escape sequences
  bool colour = false;    // and sends colours
  bool given_up = false;  // a write failed; nothing more is sent
  // Standard output shows on this terminal's screen too.
  bool shares_standard_output = false;
  // A log that gets only what a sysop must read, the whole console going
  // to a log file (terminal_show_failures_only).
  bool failures_only = false;
  int column = 0;
  bool drawn = false;  // colours were sent since the last reset
  int width = 0;       // the screen's, asked again after a resize
  LogText log{};
  int64_t last_flush = INT64_MIN / 2;
};

Terminal g_terminal;
// The lines a log that gets only failures passes; read by the handler.
LogFilter g_filter;

// What is gathered for the next hand-over. Apart from the record above, as a
// signal handler reads it.
char g_pending[4096];
volatile size_t g_pending_length = 0;
volatile sig_atomic_t g_resized = 1;

// Where the bytes handed over so far leave the cursor, for the interrupt
// line, which must begin a row (a line, in a log) of its own.
enum Tail : int {
  kNothingYet,  // nothing of the program's shown: a screen's cursor is
                // anywhere, a log is empty
  kFreshRow,    // at the start of a row with nothing after the cursor
  kEmptyRow,    // on a row with nothing after the cursor, column unknown
                // (after the LF of "\n\r")
  kInRow,       // after text on its row (a counter ends in a bare CR)
};
volatile sig_atomic_t g_handed_tail = kNothingYet;
// Set while bytes are being handed over: a handler that cuts the write
// short cannot know how much of it went, so the tail noted for it may not
// be where the cursor stands.
volatile sig_atomic_t g_sending = 0;

int64_t now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void send(const char* bytes, size_t length) {
  while (length > 0 && !g_terminal.given_up) {
    const ssize_t n = ::write(g_terminal.fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_terminal.given_up = true;
      return;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// send, with g_sending set for as long as a handler may cut it short.
void send_marked(const char* bytes, size_t length) {
  g_sending = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  send(bytes, length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_sending = 0;
}

bool ends_with(const char* bytes, size_t end, const char* tail, size_t length) {
  return end >= length && std::memcmp(bytes + end - length, tail, length) == 0;
}

// Where `bytes`, handed over after what left `previous`, leave the cursor.
// Colour sequences move nothing. A screen's rows end in "\n\r" (IND, CR),
// a log's lines in LF; a clear homes the cursor on an empty screen. Only
// what the handler may call.
Tail tail_after(const char* bytes, size_t length, Tail previous) {
  size_t end = length;
  while (end > 0 && bytes[end - 1] == 'm') {
    size_t at = end - 1;
    while (at > 0 && ((bytes[at - 1] >= '0' && bytes[at - 1] <= '9') ||
                      bytes[at - 1] == ';')) {
      --at;
    }
    if (!ends_with(bytes, at, "\x1b[", 2)) break;
    end = at - 2;
  }
  if (end == 0) return previous;
  if (ends_with(bytes, end, "\n", 1) || ends_with(bytes, end, "\x1b[H", 3) ||
      ends_with(bytes, end,
                "\x1b"
                "D\r",
                3)) {
    return kFreshRow;
  }
  if (ends_with(bytes, end,
                "\x1b"
                "D",
                2)) {
    return kEmptyRow;
  }
  if (end == 1 && bytes[0] == '\r' && previous != kInRow) return kFreshRow;
  return kInRow;
}

void flush_pending() {
  // Emptied first, so that a signal arriving meanwhile does not send it twice.
  const size_t length = g_pending_length;
  // Noted before, so that a handler sees the tail either here or in the
  // buffer, the same both ways; bytes lost to a write it cuts short are
  // lost, and g_sending tells it that their line may not have ended.
  g_handed_tail = tail_after(g_pending, length, Tail(g_handed_tail));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_pending_length = 0;
  send_marked(g_pending, length);
  g_terminal.last_flush = now();
}

void write_all(const char* bytes, size_t length) {
  if (g_pending_length + length > sizeof g_pending) flush_pending();
  if (length > sizeof g_pending) {
    g_handed_tail = tail_after(bytes, length, Tail(g_handed_tail));
    send_marked(bytes, length);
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
  if (line_ended || now() - g_terminal.last_flush >= kFlushInterval) {
    flush_pending();
  }
}

void note_resize(int) { g_resized = 1; }

int screen_width() {
  if (g_resized) {
    g_resized = 0;
    winsize size{};
    g_terminal.width =
        ::ioctl(g_terminal.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
            ? size.ws_col
            : kDefaultWidth;
  }
  return g_terminal.width;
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

// The SGR sequence for `code` in `out` (8 bytes); its length.
size_t sgr_text(int code, char* out) {
  size_t n = 0;
  out[n++] = '\x1b';
  out[n++] = '[';
  if (code >= 100) out[n++] = static_cast<char>('0' + code / 100);
  out[n++] = static_cast<char>('0' + code / 10 % 10);
  out[n++] = static_cast<char>('0' + code % 10);
  out[n++] = 'm';
  return n;
}

int foreground_code(int colour) {
  colour &= 15;
  return colour < 8 ? 30 + kAnsiColour[colour] : 90 + kAnsiColour[colour - 8];
}

void send_sgr(int code) {
  char text[8];
  const size_t n = sgr_text(code, text);
  g_terminal.drawn = true;
  write_all(text, n);
  settle(false);
}

void write_log(const char* text, size_t length) {
  settle(log_write(&g_terminal.log,
                   g_terminal.failures_only ? &g_filter : nullptr, text, length,
                   write_all));
}

void write_screen(const char* text, size_t length) {
  const int width = screen_width();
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
        std::memcpy(out + used, kIndex, 2);
        used += 2;
        continue;
      case '\r':
        out[used++] = '\r';
        g_terminal.column = 0;
        continue;
      case '\a':
        out[used++] = '\a';
        continue;
      case '\b':
        if (g_terminal.column > 0) {
          out[used++] = '\b';
          --g_terminal.column;
        }
        continue;
      default:
        used += cp437_to_utf8(byte, out + used);
        if (++g_terminal.column >= width) {
          out[used++] = '\r';
          std::memcpy(out + used, kIndex, 2);
          used += 2;
          g_terminal.column = 0;
        }
    }
  }
  write_all(out, used);
  settle(line_ended);
}

}  // namespace

namespace {

// How long the handler waits for a terminal that takes nothing (stopped by
// Ctrl-S, its reader gone still, a full pipe) to take the last bytes: a
// request to end the program ends it, and nobody would see them.
constexpr int64_t kLastBytesWait = 2'000'000'000;

// The most a write sends after poll said the terminal takes more: a
// terminal says so while it holds fewer than 256 bytes unread, and a
// write of no more than it holds then does not wait.
constexpr size_t kLastBytesPiece = 256;

// Sends `bytes` as the terminal takes them, never waiting in a write and
// not past `deadline`; false when it ran out or the terminal failed.
bool send_before(const char* bytes, size_t length, int64_t deadline) {
  while (length > 0) {
    const int64_t left = deadline - now();
    if (left <= 0) return false;
    pollfd ready{g_terminal.fd, POLLOUT, 0};
    const int polled =
        ::poll(&ready, 1, static_cast<int>(left / 1'000'000) + 1);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLOUT) == 0) return false;
    const size_t piece = length < kLastBytesPiece ? length : kLastBytesPiece;
    const ssize_t n = ::write(g_terminal.fd, bytes, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// The most bytes the interrupt line becomes: its text, each byte as UTF-8
// or IND, a row's start and its colour.
constexpr size_t kInterruptLineSize =
    kInterruptTextSize * kLogBytesPerByte + 16;

// The interrupt line for `request` after what leaves `tail`, as this device
// shows it, in `out`; its length. On a screen it starts a row of its own
// below any text (a counter stays as it stood), and in a log a line of its
// own.
size_t interrupt_line(const char* text, size_t length, Tail tail, char* out) {
  if (length == 0) return 0;
  size_t used = 0;
  const auto put = [&](const char* bytes, size_t count) {
    std::memcpy(out + used, bytes, count);
    used += count;
  };
  if (!g_terminal.screen) {
    if (tail == kInRow) put("\n", 1);
  } else if (tail == kEmptyRow) {
    put("\r", 1);
  } else if (tail != kFreshRow) {
    put(kIndex, 2);
    put("\r", 1);
  }
  if (g_terminal.colour) {
    used += sgr_text(foreground_code(interrupt_line_colour()), out + used);
  }
  if (!g_terminal.screen) {
    LogText log{};
    return used + log_text_convert(&log, text, length, out + used);
  }
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      put(kIndex, 2);
    } else if (byte == '\r') {
      put("\r", 1);
    } else {
      used += cp437_to_utf8(byte, out + used);
    }
  }
  return used;
}

// A line of the handler's own was sent: the next begins a row of its own.
volatile sig_atomic_t g_handler_line_sent = 0;

}  // namespace

// What is gathered, the line, then the reset when `last`: only
// async-signal-safe calls, and none that waits for a terminal nobody reads
// longer than kLastBytesWait.
void terminal_on_interrupt_text(const char* text, size_t text_length,
                                bool last) {
  if (g_terminal.fd < 0 || g_terminal.given_up) return;
  const int saved_errno = errno;
  const int64_t deadline = now() + kLastBytesWait;
  const size_t pending = g_pending_length;
  char line[kInterruptLineSize];
  // A log of failures only has held its start line back until now, unless
  // a failure came: the interrupt line is one, and comes under it.
  size_t held_length = 0;
  const char* held = g_terminal.failures_only
                         ? log_filter_release(&g_filter, &held_length)
                         : nullptr;
  // A write cut short may have left its line unfinished: the interrupt
  // line then begins a line of its own, at worst after an empty one.
  Tail handed = g_sending != 0 ? kInRow : Tail(g_handed_tail);
  if (held != nullptr || g_handler_line_sent != 0) handed = kFreshRow;
  const size_t length = interrupt_line(
      text, text_length, tail_after(g_pending, pending, handed), line);
  // Handed over here, whatever comes of it: none of it is to be sent again.
  g_pending_length = 0;
  const bool sent =
      (held == nullptr || send_before(held, held_length, deadline)) &&
      send_before(g_pending, pending, deadline) &&
      send_before(line, length, deadline);
  if (length > 0) g_handler_line_sent = 1;
  if (!sent) {
    g_terminal.given_up = true;
  } else if (last && g_terminal.colour) {
    send_before(kReset, sizeof kReset - 1, deadline);
  }
  errno = saved_errno;
}

void terminal_open_descriptor(int fd, TerminalMode mode) {
  terminal_flush();
  g_terminal = Terminal{};
  g_handler_line_sent = 0;
  g_pending_length = 0;
  g_handed_tail = kNothingYet;
  g_resized = 1;
  g_filter = LogFilter{};
  g_terminal.fd = fd;
  g_terminal.screen = mode != TerminalMode::kLog;
  g_terminal.colour = mode == TerminalMode::kScreen;
  g_terminal.shares_standard_output =
      g_terminal.screen && same_device(fd, STDOUT_FILENO);
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(terminal_close);
  }
  if (!g_terminal.screen) return;
  watch_resizes();
  // Start from the terminal's own colours, whatever an earlier program left.
  if (g_terminal.colour) {
    write_all(kReset, sizeof kReset - 1);
    flush_pending();
  }
}

TerminalMode terminal_mode_for(int fd) {
  const char* term = std::getenv("TERM");
  if (!::isatty(fd) || (term != nullptr && std::strcmp(term, "dumb") == 0)) {
    return TerminalMode::kLog;
  }
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour != nullptr && no_colour[0] != '\0'
             ? TerminalMode::kScreenWithoutColour
             : TerminalMode::kScreen;
}

void terminal_open() {
  terminal_open_descriptor(STDERR_FILENO, terminal_mode_for(STDERR_FILENO));
}

bool terminal_is_log() { return g_terminal.fd >= 0 && !g_terminal.screen; }

void terminal_show_failures_only() {
  if (terminal_is_log()) g_terminal.failures_only = true;
}

void terminal_flush() {
  if (g_terminal.fd >= 0 && g_pending_length > 0) flush_pending();
}

void terminal_close() {
  if (g_terminal.fd < 0) return;
  if (g_terminal.colour && g_terminal.drawn) {
    write_all(kReset, sizeof kReset - 1);
    g_terminal.drawn = false;
  }
  terminal_flush();
}

void terminal_clear() {
  if (g_terminal.fd < 0 || !g_terminal.screen) return;
  // ED 2 erases in the current background colour; CUP homes the cursor.
  constexpr char kClear[] = "\x1b[2J\x1b[H";
  write_all(kClear, sizeof kClear - 1);
  g_terminal.column = 0;
  settle(false);
}

void terminal_set_foreground(int colour) {
  if (g_terminal.fd < 0 || !g_terminal.colour) return;
  send_sgr(foreground_code(colour));
}

void terminal_set_background(int colour) {
  if (g_terminal.fd < 0 || !g_terminal.colour) return;
  send_sgr(40 + kAnsiColour[colour & 7]);
}

void terminal_write(const char* text, size_t length) {
  if (g_terminal.fd < 0) return;
  if (g_terminal.screen) {
    write_screen(text, length);
  } else {
    write_log(text, length);
  }
}

void terminal_write_data(const char* text, size_t length) {
  if (g_terminal.fd < 0) return;
  if (g_terminal.screen) {
    write_screen(text, length);
    return;
  }
  g_terminal.log.data = true;
  write_log(text, length);
  g_terminal.log.data = false;
}

void terminal_write_progress(const char* text, size_t length) {
  if (g_terminal.screen) terminal_write(text, length);
}

void terminal_note_standard_output(const char* text, size_t length) {
  if (!g_terminal.shares_standard_output) return;
  const int width = screen_width();
  for (size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '\n':  // The terminal driver sends it as CR LF.
      case '\r':
        g_terminal.column = 0;
        break;
      case '\b':
        if (g_terminal.column > 0) --g_terminal.column;
        break;
      case '\a':
        break;
      default:
        if (++g_terminal.column >= width) g_terminal.column = 0;
    }
  }
}

#include "console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/log_file.h"
#include "platform/terminal.h"

namespace {

ConsoleShownOn g_shown_on = ConsoleShownOn::kEverywhere;

bool on_terminal() { return g_shown_on != ConsoleShownOn::kLogFileOnly; }
bool in_log_file() { return g_shown_on != ConsoleShownOn::kTerminalOnly; }

// The platform's two devices: the terminal, and the log file when the run
// keeps one, which takes the text and leaves out the rest, as a log does.
void clear_terminal() {
  if (on_terminal()) terminal_clear();
}

void set_terminal_foreground(int colour) {
  if (on_terminal()) terminal_set_foreground(colour);
}

void set_terminal_background(int colour) {
  if (on_terminal()) terminal_set_background(colour);
}

void write_terminal(const char* text, size_t length) {
  if (on_terminal()) terminal_write(text, length);
  if (in_log_file()) log_file_write(text, length, false);
}

void write_terminal_data(const char* text, size_t length) {
  if (on_terminal()) terminal_write_data(text, length);
  if (in_log_file()) log_file_write(text, length, true);
}

void write_terminal_progress(const char* text, size_t length) {
  if (on_terminal()) terminal_write_progress(text, length);
}

constexpr ConsoleDevice kTerminal = {
    clear_terminal, set_terminal_foreground, set_terminal_background,
    write_terminal, write_terminal_data,     write_terminal_progress,
};

const ConsoleDevice* g_device = &kTerminal;

// Room for the longest message whole: the longest text a message carries is
// a path (kPathCapacity) or a conference name, which its record keeps under
// 3 KiB, and the words around either are a line at most.
constexpr size_t kLineBufferSize = 8192;
static_assert(kLineBufferSize >= kPathCapacity + 3 * 1024 + 256,
              "a message with its longest argument fits");

}  // namespace

void console_attach(const ConsoleDevice* device) {
  g_device = device != nullptr ? device : &kTerminal;
}

bool console_is_log() { return g_device == &kTerminal && terminal_is_log(); }

bool console_keeps_log_file() {
  return g_device == &kTerminal && log_file_is_open();
}

void console_show_on(ConsoleShownOn where) { g_shown_on = where; }

void console_clear() { g_device->clear(); }

void console_set_foreground(int colour) { g_device->set_foreground(colour); }

void console_set_background(int colour) { g_device->set_background(colour); }

void console_print(const char* format, ...) {
  char text[kLineBufferSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n <= 0) return;
  // vsnprintf reports the whole length; only what fitted is in the buffer,
  // which the size above makes all of it.
  g_device->write(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

namespace {

void write_words(void* /*to*/, const char* text, size_t length) {
  g_device->write(text, length);
}

}  // namespace

Words console_words() { return Words{write_words, nullptr}; }

void console_write_data(const char* text) {
  g_device->write_data(text, std::strlen(text));
}

void console_write_progress(const char* text, size_t length) {
  g_device->write_progress(text, length);
}

void console_set_interrupt_line(int colour, const char* format) {
  terminal_set_interrupt_line(colour, format);
}

void console_set_counted_interrupt_line(const char* format) {
  terminal_set_counted_interrupt_line(format);
}

void console_count_for_interrupt(const int* counts, int count) {
  terminal_count_for_interrupt(counts, count);
}

void console_set_interrupt_waiting_lines(const InterruptWaitingLines& lines) {
  terminal_set_interrupt_waiting_lines(lines);
}

#include "console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/terminal.h"

namespace {

constexpr ConsoleDevice kTerminal = {
    terminal_clear, terminal_set_foreground, terminal_set_background,
    terminal_write, terminal_write_data,     terminal_write_progress,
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

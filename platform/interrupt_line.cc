// The interrupt line's formats and counts, read by the handler. Counts come
// in sets of a moment: each set is written whole into the slot the handler
// is not told to read, and only then is it told; on POSIX the handler runs
// on the thread that writes them, on Windows on a thread of its own, so
// every field is an atomic that needs no lock.

#include "platform/interrupt_line.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/interrupt.h"
#include "platform/terminal.h"

namespace {

constexpr size_t kFormatSize = 160;
constexpr int kMostCounts = 4;

char g_format[kFormatSize];
char g_counted_format[kFormatSize];
// By InterruptStepKind, then a step of no known report; then a wait given
// up, for a known report and for none.
char g_waiting_formats[3][kFormatSize];
char g_given_up_formats[2][kFormatSize];
std::atomic<int> g_colour{0};
std::atomic<int> g_counted{0};  // whether the counted line is in use
std::atomic<int> g_counts[2][kMostCounts];
std::atomic<int> g_slot{0};  // the slot of the last counts given

static_assert(std::atomic<int>::is_always_lock_free, "a handler reads them");

void keep(char* to, const char* format) {
  const size_t length = std::min(std::strlen(format), kFormatSize - 1);
  std::memcpy(to, format, length);
  to[length] = '\0';
}

// `value` in decimal at `out`; its length (at most 11).
size_t put_decimal(int value, char* out) {
  char digits[12];
  size_t n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value)
                                 : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t used = 0;
  if (value < 0) out[used++] = '-';
  while (n > 0) out[used++] = digits[--n];
  return used;
}

// `format` with `request` for its first "%s" and `name` for its second,
// each bounded, so the line fits kInterruptTextSize.
size_t fill_in(const char* format, const char* request, const char* name,
               char* out) {
  static_assert(kFormatSize + 31 + 64 <= kInterruptTextSize, "the line fits");
  const char* parts[2] = {request, name != nullptr ? name : ""};
  const size_t limits[2] = {31, 64};
  size_t used = 0;
  int next = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's' && next < 2) {
      const char* part = parts[next];
      const size_t length = std::min(std::strlen(part), limits[next]);
      for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(part[i]);
        out[used++] = byte < 0x20 || byte == 0x7F ? '?' : part[i];
      }
      ++next;
      ++at;
    } else {
      out[used++] = *at;
    }
  }
  return used;
}

}  // namespace

void terminal_set_interrupt_waiting_lines(const InterruptWaitingLines& lines) {
  keep(g_waiting_formats[0], lines.replacement);
  keep(g_waiting_formats[1], lines.rewrite);
  keep(g_waiting_formats[2], lines.unnamed);
  keep(g_given_up_formats[0], lines.given_up);
  keep(g_given_up_formats[1], lines.given_up_unnamed);
}

size_t interrupt_waiting_text(const char* request, InterruptStepKind kind,
                              const char* name, char* out) {
  const char* format = name == nullptr
                           ? g_waiting_formats[2]
                           : g_waiting_formats[static_cast<int>(kind) & 1];
  return fill_in(format, request, name, out);
}

size_t interrupt_given_up_text(const char* request, const char* name,
                               char* out) {
  return fill_in(
      name != nullptr ? g_given_up_formats[0] : g_given_up_formats[1], request,
      name, out);
}

void terminal_set_interrupt_line(int colour, const char* format) {
  g_colour.store(colour);
  keep(g_format, format);
}

void terminal_set_counted_interrupt_line(const char* format) {
  // The handler takes the plain line while this one is rewritten, until
  // the next counts are given.
  g_counted.store(0);
  keep(g_counted_format, format);
}

void terminal_count_for_interrupt(const int* counts, int count) {
  const int slot = 1 - g_slot.load();
  for (int i = 0; i < kMostCounts; ++i) {
    g_counts[slot][i].store(i < count ? counts[i] : 0);
  }
  g_slot.store(slot);
  g_counted.store(g_counted_format[0] != '\0' ? 1 : 0);
}

int interrupt_line_colour() { return g_colour.load(); }

size_t interrupt_line_text(const char* request, char* out) {
  const bool counted = g_counted.load() != 0;
  const char* format = counted ? g_counted_format : g_format;
  const int slot = g_slot.load();
  size_t used = 0;
  int next_count = 0;
  // Each piece is bounded: the format by its room, the name and a number
  // by 31 and 11 bytes, so the line fits kInterruptTextSize.
  static_assert(kFormatSize + 31 + kMostCounts * 11 <= kInterruptTextSize,
                "the line fits");
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      const size_t length = std::min<size_t>(std::strlen(request), 31);
      std::memcpy(out + used, request, length);
      used += length;
      ++at;
    } else if (at[0] == '%' && at[1] == 'd' && next_count < kMostCounts) {
      used += put_decimal(g_counts[slot][next_count++].load(), out + used);
      ++at;
    } else {
      out[used++] = *at;
    }
  }
  return used;
}

// The same on every system, over its terminal_on_interrupt_text.
void terminal_on_interrupt(const char* request) {
  char text[kInterruptTextSize];
  terminal_on_interrupt_text(text, interrupt_line_text(request, text), true);
}

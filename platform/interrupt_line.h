#ifndef FYLOX_PLATFORM_INTERRUPT_LINE_H_
#define FYLOX_PLATFORM_INTERRUPT_LINE_H_

#include <cstddef>

/// The interrupt line's text, kept for the interrupt handler, which shows it
/// on the terminal and in the log file: the line the console gave
/// (terminal_set_interrupt_line), or, once a run counts its progress, the
/// counted one with the last counts given. Written once, the same on every
/// system; only what the devices' handlers share.

/// The line's colour, as given.
int interrupt_line_colour();

/// The line for request `request` ("SIGTERM") in `out` as code page 437
/// console text; its length, 0 when no line was given. Only copies, so
/// that a signal handler may call it; `out` holds kInterruptTextSize.
constexpr size_t kInterruptTextSize = 256;
size_t interrupt_line_text(const char* request, char* out);

#endif  // FYLOX_PLATFORM_INTERRUPT_LINE_H_

#ifndef FYLOX_PLATFORM_INTERRUPT_LINE_H_
#define FYLOX_PLATFORM_INTERRUPT_LINE_H_

#include <cstddef>

#include "platform/interrupt.h"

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

/// The line said in its place once the handler has waited a while for a
/// step (`kind`, on the report `name`, or null where none is known), and
/// the line of a wait a second request (`request`) gave up, in `out` as
/// above; 0 when no such line was given. A control byte of the name shows
/// as "?", so that no name ends the line.
size_t interrupt_waiting_text(const char* request, InterruptStepKind kind,
                              const char* name, char* out);
size_t interrupt_given_up_text(const char* request, const char* name,
                               char* out);

#endif  // FYLOX_PLATFORM_INTERRUPT_LINE_H_

#ifndef FYLOX_PLATFORM_INTERRUPT_H_
#define FYLOX_PLATFORM_INTERRUPT_H_

/// Being ended from outside must not leave things half done: the terminal
/// in the program's colours, or a report's temporary file beside the
/// report. That is each request to end the program that the system lets a
/// program act on: from the keyboard, from another process, or the
/// terminal or console going away. The handlers call the hooks below, then
/// let the process end as that request ends it, so that whoever sent it
/// sees the program ended by it.

/// Installs the handlers, once at start; a request the caller chose to
/// ignore (nohup, a background job) stays ignored. Harmless to repeat.
void interrupt_handlers_install();

/// The hooks, for the platform layer: run inside a signal handler (or the
/// system's handler thread), so only calls that are safe there.
void terminal_on_interrupt();
void replacement_on_interrupt();

#endif  // FYLOX_PLATFORM_INTERRUPT_H_

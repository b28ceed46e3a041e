#ifndef FYLOX_PLATFORM_INTERRUPT_POSIX_H_
#define FYLOX_PLATFORM_INTERRUPT_POSIX_H_

/// The signals that end the program from outside (SIGINT, SIGTERM, SIGHUP)
/// must not leave things half done: the terminal in the program's colours,
/// or a report's temporary file beside the report. Their handlers call the
/// hooks below, then end the process by the signal's default action, so
/// that whoever sent it sees the program ended by it.

/// Installs the handlers; a signal already ignored (nohup, a background
/// job) stays ignored. Harmless to repeat.
void interrupt_handlers_install();

/// The hooks, run inside a signal handler: async-signal-safe calls only.
void terminal_on_interrupt();
void replacement_on_interrupt();

#endif  // FYLOX_PLATFORM_INTERRUPT_POSIX_H_

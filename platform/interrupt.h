#ifndef FYLOX_PLATFORM_INTERRUPT_H_
#define FYLOX_PLATFORM_INTERRUPT_H_

/// Being ended from outside must not leave things half done: the terminal
/// in the program's colours, or a report's temporary file beside the
/// report. On POSIX that is SIGINT, SIGTERM and SIGHUP; on Windows Ctrl-C,
/// Ctrl-Break and the console being closed. The handlers call the hooks
/// below, then let the process end as that event ends it, so that whoever
/// sent it sees the program ended by it. Used by the platform layer only.

/// Installs the handlers; on POSIX a signal already ignored (nohup, a
/// background job) stays ignored. Harmless to repeat.
void interrupt_handlers_install();

/// The hooks, run inside a signal handler (or, on Windows, the system's
/// handler thread): async-signal-safe calls only.
void terminal_on_interrupt();
void replacement_on_interrupt();

#endif  // FYLOX_PLATFORM_INTERRUPT_H_

#ifndef FYLOX_PLATFORM_POSIX_TERMINATION_SIGNALS_POSIX_H_
#define FYLOX_PLATFORM_POSIX_TERMINATION_SIGNALS_POSIX_H_

#include <signal.h>

/// The signals the program takes as a request to end it: every one a
/// program may block whose default action ends the process, whoever sends
/// it (the keyboard, a terminal gone, `kill`, a timer or a CPU limit run
/// out, the real-time signals). The handler is the same for each; each is
/// blocked in every thread the program starts and on a thread in a step.
///
/// Not among them: SIGKILL, which nothing can block; SIGPIPE and SIGXFSZ,
/// which the program ignores and takes as a failed write; and the program's
/// own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT),
/// which the system delivers to the faulting thread whatever its mask, in a
/// process whose memory can no longer be trusted to undo anything.

/// Fills `set` with them.
void termination_signals(sigset_t* set);

/// Whether `signal_number` is one of them.
bool is_termination_signal(int signal_number);

/// Room for a name as termination_signal_name writes it.
constexpr int kSignalNameSize = 16;

/// The signal's name as the console's last line gives it ("SIGTERM",
/// "SIGRTMIN+3"), written into `room`; safe in a signal handler.
const char* termination_signal_name(int signal_number,
                                    char (&room)[kSignalNameSize]);

#endif  // FYLOX_PLATFORM_POSIX_TERMINATION_SIGNALS_POSIX_H_

#ifndef FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_
#define FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/interrupt.h"

/// The handler's registry of temporary files, written once
/// (platform/interrupt_files.cc) over each system's removal call; only the
/// systems' interrupt files include this.

/// Removes every file registered with interrupt_register_file and not
/// given up since. Called by each system's handler once the steps under
/// way have ended; safe in a signal handler.
void interrupt_remove_registered_files();

/// The steps under way that the handler can name, written once
/// (platform/interrupt_steps.cc): a step's description is taken as it
/// begins, given up as it ends. -1 when every slot is taken (the step is
/// still counted, only not named).
int interrupt_describe_step(InterruptStepKind kind, const char* name);
void interrupt_forget_step(int slot);

/// One step under way, for the handler's waiting line: false when none is
/// described. Safe in a signal handler; `name` is copied into `room`.
bool interrupt_step_under_way(InterruptStepKind* kind, char* room,
                              size_t room_size);

/// What the handler's wait asks of its system, each safe in a handler:
/// the time in milliseconds, a short pause, and the name of a second
/// request that came meanwhile (in `room`), or null while none has.
struct InterruptWaitCalls {
  int64_t (*milliseconds_now)();
  void (*pause)();
  const char* (*second_request)(char* room, size_t size);
};

/// The count of steps under way on every thread, written once: a step is
/// counted and `step` described, and false (nothing left counted) once a
/// request has come; each system holds its signals around it as it must.
bool interrupt_count_step(InterruptStep* step, InterruptStepKind kind,
                          const char* name);
void interrupt_uncount_step(InterruptStep* step);

/// What the handler does for `request`, written once, on whichever thread
/// the system runs it: notes the request (no step begins after it), waits
/// for the steps under way on other threads to end (after
/// kInterruptToldWaitMilliseconds saying which it waits for, since a disk
/// that stalls can hold a rewrite for as long as it stalls; from then on a
/// second request gives up the wait, saying which report it leaves as the
/// step leaves it), removes every registered file, and says the last line
/// (the interrupt line, or where the waiting line was said only the
/// terminal's reset; in the log file first).
void interrupt_undo(const char* request, const InterruptWaitCalls& calls);

/// The system's removal of a registered file: `name` in the directory the
/// handle `directory` names, or a whole path where the system takes none.
/// Safe in a signal handler.
void system_remove_file(intptr_t directory, const char* name);

#endif  // FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_

#ifndef FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_
#define FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_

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

/// The system's removal of a registered file: `name` in the directory the
/// handle `directory` names, or a whole path where the system takes none.
/// Safe in a signal handler.
void system_remove_file(intptr_t directory, const char* name);

#endif  // FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_

#ifndef FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_
#define FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_

#include <cstdint>

/// The handler's registry of temporary files, written once
/// (platform/interrupt_files.cc) over each system's removal call; only the
/// systems' interrupt files include this.

/// Removes every file registered with interrupt_register_file and not
/// given up since. Called by each system's handler once the steps under
/// way have ended; safe in a signal handler.
void interrupt_remove_registered_files();

/// The system's removal of a registered file: `name` in the directory the
/// handle `directory` names, or a whole path where the system takes none.
/// Safe in a signal handler.
void system_remove_file(intptr_t directory, const char* name);

#endif  // FYLOX_PLATFORM_SYSTEM_INTERRUPT_H_

#ifndef FYLOX_PLATFORM_SYSTEM_LOG_H_
#define FYLOX_PLATFORM_SYSTEM_LOG_H_

#include <cstddef>
#include <cstdint>

#include "platform/log_file.h"

/// The calls each system names differently, over which the log file
/// (platform/log_file.cc) is written once. Only the systems' files and
/// log_file.cc include this.

/// Opens `path` for appending, creating it with rw-rw-rw- less the umask,
/// locks it without waiting, and checks that the name still leads to the
/// locked file, opening it again if it does not (a rotation came between
/// the open and the lock), a few times at most; the open and locked handle
/// in `*handle`. Written once (log_file.cc) over the two calls below.
LogOpened log_open_locked(const char* path, intptr_t* handle, int* error);

/// Opens `path` for appending, as log_open_locked says, and locks it
/// without waiting, once.
LogOpened system_log_open_once(const char* path, intptr_t* handle, int* error);
/// Whether `path` leads to the file open as `handle`.
bool system_log_leads_to(const char* path, intptr_t handle);
/// The error of a log whose name kept leading to another file than the
/// one locked.
extern const int kSystemLogRenamedAway;

/// Writes `length` bytes at the file's end in one call, going on only
/// where the system took part of it; false with `*error` when it failed.
/// Safe in a signal handler.
bool system_log_write(intptr_t handle, const char* bytes, size_t length,
                      int* error);

/// Opens `path` for appending, without a lock, as a log another run holds;
/// -1 when it cannot be. The handle is closed by system_log_close.
intptr_t system_log_open_unlocked(const char* path);
void system_log_close(intptr_t handle);

/// Linux: opens `path` for reading, walked as the log's open walks it (a link
/// of another user's followed only where a report's would be), as a log
/// another run holds; -1 when it cannot be. Closed by system_log_close.
intptr_t system_log_open_to_read(const char* path);

/// log_file_read_before's read.
size_t system_log_read_before(const char* path, int64_t* end, char* out,
                              size_t size);

#endif  // FYLOX_PLATFORM_SYSTEM_LOG_H_

#ifndef FYLOX_PLATFORM_SYSTEM_FILES_H_
#define FYLOX_PLATFORM_SYSTEM_FILES_H_

#include <cstddef>
#include <cstdint>

/// The one read each system names differently, over which file.h's reads
/// are written once (platform/file_reads.cc), with the tests' planned
/// faults asked in one place. Each system's file layer gives it; nothing
/// above the platform layer uses it.

/// Reads up to `size` bytes of the open file `handle` into `buffer`: at
/// `position` without moving the reading position, or at the reading
/// position (moving it) when `position` is negative. How many were read, 0
/// at the end of the file; -1 on a failure, with `*error` the system's
/// number. An interrupted read is retried here, not reported.
int64_t system_read(intptr_t handle, void* buffer, size_t size,
                    int64_t position, int* error);

#endif  // FYLOX_PLATFORM_SYSTEM_FILES_H_

#ifndef FYLOX_PLATFORM_WIN32_FILE_INFORMATION_WIN32_H_
#define FYLOX_PLATFORM_WIN32_FILE_INFORMATION_WIN32_H_

#include <windows.h>

#include <cstdint>

#include "platform/file.h"

/// What Windows tells of a file in two 32-bit halves, as the platform layer
/// keeps it: whole 64-bit numbers, and the identity every system gives a
/// file. Only the Windows files include this.

/// A 64-bit number from the system's high and low halves.
inline uint64_t whole_number(DWORD high, DWORD low) {
  return static_cast<uint64_t>(high) << 32 | low;
}

/// A file time: 100-nanosecond ticks since 1601.
inline uint64_t ticks_of(const FILETIME& time) {
  return whole_number(time.dwHighDateTime, time.dwLowDateTime);
}

/// Which file the information is of: its volume and its number there.
inline FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      whole_number(info.nFileIndexHigh, info.nFileIndexLow)};
}

/// What the system tells of the file at `path`, asked of a handle that
/// opens no content, shared with every other program, so that a file held
/// without sharing still answers; `flags` as CreateFileA takes them
/// (FILE_FLAG_BACKUP_SEMANTICS to reach a directory too,
/// FILE_FLAG_OPEN_REPARSE_POINT for a link itself). False when the path
/// leads to none or the system cannot say.
inline bool file_information_at(const char* path, DWORD flags,
                                BY_HANDLE_FILE_INFORMATION* info) {
  const HANDLE handle =
      ::CreateFileA(path, FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, info) != 0;
  ::CloseHandle(handle);
  return known;
}

#endif  // FYLOX_PLATFORM_WIN32_FILE_INFORMATION_WIN32_H_

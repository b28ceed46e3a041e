// The log file's system calls on Windows. The lock is LockFileEx of one
// byte far past the file's end, which no reader's read meets; other
// programs may hold the file open, even for writing, as Windows programs
// share a log, and the run appends among them.

#include <windows.h>

#include "platform/system_log.h"
#include "platform/testing/file_faults.h"
#include "platform/win32/file_information-win32.h"

namespace {

// The byte locked: past any end a log reaches.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system resolves the name itself, links too, as it does a report's:
// no walk judges a link here, since a symbolic link needs a privilege to
// make and no shared directory gives another user's link a say.
HANDLE open_for_appending(const char* path) {
  // Reading too, which LockFileEx asks of the handle it locks.
  return ::CreateFileA(path, GENERIC_READ | FILE_APPEND_DATA, kShareAll,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool system_log_leads_to(const char* path, intptr_t opened) {
  const auto handle = reinterpret_cast<HANDLE>(opened);
  const HANDLE named =
      ::CreateFileA(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = ::GetFileInformationByHandle(named, &a) &&
                    ::GetFileInformationByHandle(handle, &b) &&
                    same_file(identity_of(a), identity_of(b));
  ::CloseHandle(named);
  return same;
}

const int kSystemLogRenamedAway = ERROR_SHARING_VIOLATION;

LogOpened system_log_open_once(const char* path, intptr_t* handle, int* error) {
  const HANDLE file = open_for_appending(path);
  if (file == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(::GetLastError());
    return LogOpened::kOpenFailed;
  }
  FYLOX_LOG_OPENED_UNLOCKED(path);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                    0, 1, 0, &at)) {
    const DWORD failure = ::GetLastError();
    ::CloseHandle(file);
    *error = static_cast<int>(failure);
    return failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING
               ? LogOpened::kHeld
               : LogOpened::kLockFailed;
  }
  *handle = reinterpret_cast<intptr_t>(file);
  return LogOpened::kOpened;
}

bool system_log_write(intptr_t handle, const char* bytes, size_t length,
                      int* error) {
  while (length > 0) {
    DWORD n = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(handle), bytes,
                     static_cast<DWORD>(length), &n, nullptr) ||
        n == 0) {
      *error = static_cast<int>(::GetLastError());
      return false;
    }
    bytes += n;
    length -= n;
  }
  return true;
}

intptr_t system_log_open_unlocked(const char* path) {
  const HANDLE file = open_for_appending(path);
  return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(file);
}

void system_log_close(intptr_t handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

size_t system_log_read_before(const char* path, int64_t* end, char* out,
                              size_t size) {
  const HANDLE file =
      ::CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER file_size{};
  size_t used = 0;
  if (::GetFileSizeEx(file, &file_size)) {
    const LONGLONG last = *end < 0 || *end > file_size.QuadPart
                              ? file_size.QuadPart
                              : static_cast<LONGLONG>(*end);
    LARGE_INTEGER start{};
    start.QuadPart = last > static_cast<LONGLONG>(size)
                         ? last - static_cast<LONGLONG>(size)
                         : 0;
    size = static_cast<size_t>(last - start.QuadPart);
    *end = start.QuadPart;
    if (::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      while (used < size) {
        DWORD n = 0;
        if (!::ReadFile(file, out + used, static_cast<DWORD>(size - used), &n,
                        nullptr) ||
            n == 0) {
          break;
        }
        used += n;
      }
    }
  }
  ::CloseHandle(file);
  return used;
}

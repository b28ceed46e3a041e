// A report rewritten in place: its lock, and the rewrite at the commit.

#include <windows.h>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/testing/file_faults.h"
#include "platform/win32/file_replacement-win32.h"

namespace replacing {
namespace {

bool set_size(HANDLE handle, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(handle);
}

// The lock two runs rewriting one report take, so that they never mix
// their content, as on other systems: a byte far past any report's end,
// which locks no content a reader reads. Given up with the handle, or by
// unlock_in_place.
OVERLAPPED in_place_lock_byte() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

bool try_lock_in_place(HANDLE target) {
  OVERLAPPED at = in_place_lock_byte();
  return ::LockFileEx(target,
                      LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                      0, &at) != 0;
}

void unlock_in_place(HANDLE target) {
  OVERLAPPED at = in_place_lock_byte();
  ::UnlockFileEx(target, 0, 1, 0, &at);
}

// Takes the lock; another holder is waited for about two seconds. False
// when it stayed.
bool lock_in_place(HANDLE target) {
  for (int attempt = 0;; ++attempt) {
    if (try_lock_in_place(target)) return true;
    if (attempt == kInUseRetries) return false;
    ::Sleep(kInUseRetryMilliseconds);
  }
}

// Writes `size` bytes of `data` from the start of the file `path`, open
// as `target`; false when they could not all be written. Each write asks
// the faults a test build plans for the report's name, as a new file's
// writes do.
bool write_from_start([[maybe_unused]] const char* path, HANDLE target,
                      const char* data, size_t size) {
  LARGE_INTEGER start{};
  bool done = ::SetFilePointerEx(target, start, nullptr, FILE_BEGIN) != 0;
  for (size_t left = size; done && left > 0;) {
    const DWORD chunk =
        left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    const int planned = FYLOX_NAMED_FILE_FAULT(path, FileOperation::kWrite);
    if (planned != 0) {
      ::SetLastError(static_cast<DWORD>(planned));
      return false;
    }
    DWORD put = 0;
    done = ::WriteFile(target, data, chunk, &put, nullptr) && put > 0;
    data += put;
    left -= put;
  }
  return done;
}

// Reads `size` bytes from the file's start into `out`; false when they
// could not all be read (a handle open for writing only, a read error).
bool read_from_start(HANDLE target, char* out, size_t size) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(target, start, nullptr, FILE_BEGIN)) return false;
  while (size > 0) {
    DWORD got = 0;
    if (!::ReadFile(target, out, static_cast<DWORD>(size), &got, nullptr) ||
        got == 0) {
      return false;
    }
    out += got;
    size -= got;
  }
  return true;
}

}  // namespace

// Writes the content over the old file's through a handle that denies
// nothing to a program holding it: the room claimed first (the file grown
// to the new size, which a full disk refuses with the old content whole),
// then the content, then the old tail cut off, one step that an interrupt
// waits for. The old content the new covers is read first, so that a
// write that fails part way puts it back (`damaged` where that fails
// too); a flush that fails after the whole rewrite leaves the new content,
// maybe not on the disk (`unflushed`). False with `refused` set when the
// target cannot be opened for writing at all.
bool rewrite_in_place(Replacement* file) {
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE target =
      ::CreateFileA(file->target_path, GENERIC_READ | GENERIC_WRITE, sharing,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE &&
      ::GetLastError() == ERROR_ACCESS_DENIED) {
    target = ::CreateFileA(file->target_path, GENERIC_WRITE, sharing, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (target == INVALID_HANDLE_VALUE) {
    file->refused = true;
    return fail(file, ::GetLastError());
  }
  if (!lock_in_place(target)) {
    ::CloseHandle(target);
    file->refused = true;
    file->refusal = kHeldByAnotherRefusal;
    return fail(file, ERROR_LOCK_VIOLATION);
  }
  bool done = false;
  {
    const InterruptStepScope step(file->target_path,
                                  InterruptStepKind::kRewrite);
    LARGE_INTEGER old_size{};
    if (!step.begun()) {
      fail(file, ERROR_OPERATION_ABORTED);
    } else if (!::GetFileSizeEx(target, &old_size)) {
      fail(file, ::GetLastError());
    } else if (file->size > static_cast<uint64_t>(old_size.QuadPart) &&
               !set_size(target, file->size)) {
      fail(file, ::GetLastError());
      set_size(target, static_cast<uint64_t>(old_size.QuadPart));
    } else {
      const uint64_t old_length = static_cast<uint64_t>(old_size.QuadPart);
      const size_t kept = file->size < old_length
                              ? file->size
                              : static_cast<size_t>(old_length);
      char old[kInPlaceKeptBytes];
      const bool have_old =
          kept <= sizeof old && read_from_start(target, old, kept);
      done = write_from_start(file->target_path, target, file->content,
                              file->size) &&
             set_size(target, file->size);
      if (!done) {
        fail(file, ::GetLastError());
        file->damaged =
            !(have_old &&
              write_from_start(file->target_path, target, old, kept) &&
              set_size(target, old_length));
      }
    }
  }
  if (done && !::FlushFileBuffers(target)) {
    done = fail(file, ::GetLastError());
    file->unflushed = true;
  }
  return ::CloseHandle(target) && done;
}

bool locked_by_another(const char* path) {
  const HANDLE target =
      ::CreateFileA(path, GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) return false;
  const bool free = try_lock_in_place(target);
  const bool held = !free && ::GetLastError() == ERROR_LOCK_VIOLATION;
  if (free) unlock_in_place(target);
  ::CloseHandle(target);
  return held;
}

}  // namespace replacing

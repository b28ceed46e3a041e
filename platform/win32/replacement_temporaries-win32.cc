// The temporary files beside the reports (named as temporary_name.h says):
// their creation and registration for the handler, their removal, and the
// cleanup of those a run ended by force left.

// rand_s, the system's random generator, is declared only when asked for.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/temporary_name.h"
#include "platform/win32/file_information-win32.h"
#include "platform/win32/file_replacement-win32.h"

namespace replacing {
namespace {

// Random bytes from the system's generator, for a temporary file's name.
bool random_bytes(unsigned char (&bytes)[kTemporaryTail]) {
  for (size_t at = 0; at < kTemporaryTail;) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    for (int i = 0; i < 4 && at < kTemporaryTail; ++i, value >>= 8) {
      bytes[at++] = static_cast<unsigned char>(value);
    }
  }
  return true;
}

}  // namespace

bool create_temporary(Replacement* file, const char* path) {
  // Beside the target, so that the move stays on one volume; created new,
  // so that it is never a file that someone else made.
  const int directory_length = static_cast<int>(path_last_part(path) - path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTemporaryTail];
    if (!random_bytes(random)) {
      file->error = ERROR_GEN_FAILURE;
      return false;
    }
    char name[kLongestFileName + 1];
    if (!temporary_name(name, sizeof name, path + directory_length, random) ||
        std::snprintf(file->temporary_path, sizeof file->temporary_path,
                      "%.*s%s", directory_length, path,
                      name) >= static_cast<int>(sizeof file->temporary_path)) {
      file->error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    const InterruptStepScope step(file->target_path);
    if (!step.begun()) {
      file->error = ERROR_OPERATION_ABORTED;
      return false;
    }
    const HANDLE handle = ::CreateFileA(
        file->temporary_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file->unfinished = interrupt_register_file(-1, file->temporary_path);
      if (file->unfinished < 0) {  // it could not be removed on an interrupt
        ::CloseHandle(handle);
        ::DeleteFileA(file->temporary_path);
        file->error = ERROR_TOO_MANY_OPEN_FILES;
        return false;
      }
      file->open = true;
      file->handle = reinterpret_cast<intptr_t>(handle);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) {
      file->error = static_cast<int>(::GetLastError());
      return false;
    }
  }
  return false;
}

void discard(Replacement* file) {
  const InterruptStepScope step(file->target_path);
  if (file->open) ::CloseHandle(handle_of(file));
  file->open = false;
  // After a request to end, the handler removes it.
  if (!step.begun()) return;
  ::DeleteFileA(file->temporary_path);
  clear_unfinished(file);
}

void remove_stale_in(const char* directory,
                     bool (*is_ours)(const char* name, size_t length)) {
  char pattern[kPathCapacity];
  if (std::snprintf(pattern, sizeof pattern, "%s\\.*", directory) >=
      static_cast<int>(sizeof pattern)) {
    return;
  }
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  ::GetSystemTimeAsFileTime(&now_time);
  constexpr uint64_t kStaleTicks = kStaleTemporarySeconds * 10000000;
  do {
    const char* name = found.cFileName;
    if (!temporary_to_clean(name, nullptr, is_ours) ||
        (found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        ticks_of(found.ftLastWriteTime) + kStaleTicks > ticks_of(now_time)) {
      continue;
    }
    char path[kPathCapacity];
    if (std::snprintf(path, sizeof path, "%s\\%s", directory, name) <
            static_cast<int>(sizeof path) &&
        has_one_link(path) && owned_by_runner(path)) {
      ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileA(path);
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

}  // namespace replacing

// Files on Windows. Names are case-insensitive there and both separators
// work, as on DOS, so paths are opened as given. Every file is opened with
// the sharing mode that denies neither reading nor writing to others.

#include <windows.h>

#include "platform/file.h"
#include "platform/file_faults.h"

namespace {

HANDLE handle_of(const File* file) {
  return reinterpret_cast<HANDLE>(file->handle);
}

}  // namespace

bool file_open_read(File* file, const char* path) {
  *file = File{};
  // A directory cannot be opened this way, which refuses it as DOS did.
  const HANDLE handle =
      ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A pipe, a console or a device is no board file, and reading one could
  // wait or go on for ever.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return false;
  }
  file->open = true;
  file->planned_faults = file_fault_names(path);
  file->handle = reinterpret_cast<intptr_t>(handle);
  return true;
}

size_t file_read(File* file, void* buffer, size_t size) {
  if (!file->open || file->past_end) return 0;
  char* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const size_t chunk = size - done > 0x40000000 ? 0x40000000 : size - done;
    DWORD n = 0;
    const int planned =
        file->planned_faults ? file_fault_take(FileOperation::kRead) : 0;
    if (planned != 0 || !::ReadFile(handle_of(file), at + done,
                                    static_cast<DWORD>(chunk), &n, nullptr)) {
      if (file->error == 0) {
        file->error =
            planned != 0 ? planned : static_cast<int>(::GetLastError());
      }
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

void file_seek(File* file, int64_t offset) {
  if (!file->open) return;
  file->past_end = offset < 0;
  if (!file->past_end) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    ::SetFilePointerEx(handle_of(file), to, nullptr, FILE_BEGIN);
  }
}

int64_t file_size(File* file) {
  LARGE_INTEGER size;
  if (!file->open || !::GetFileSizeEx(handle_of(file), &size)) return 0;
  return size.QuadPart;
}

bool file_close(File* file) {
  if (!file->open) return false;
  const bool closed = ::CloseHandle(handle_of(file)) != 0;
  *file = File{};
  return closed;
}

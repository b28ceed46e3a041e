// Files on Windows. Names are case-insensitive there and both separators
// work, as on DOS, so paths are opened as given. Every file is opened with
// the sharing mode that denies neither reading nor writing to others.

#include <windows.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/testing/file_faults.h"
#include "platform/text/ascii.h"

namespace {

HANDLE handle_of(const File* file) {
  return reinterpret_cast<HANDLE>(file->handle);
}

}  // namespace

// Names are found whatever their case here.
void file_found_path(const char* path, char* out, size_t size) {
  std::snprintf(out, size, "%s", path);
}

bool file_open_read(File* file, const char* path) {
  *file = File{};
  // A directory cannot be opened this way, which refuses it as DOS did.
  const HANDLE handle =
      ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    file->error = static_cast<int>(::GetLastError());
    // A directory is refused as access denied; say what it is.
    const DWORD attributes = ::GetFileAttributesA(path);
    if (file->error == ERROR_ACCESS_DENIED &&
        attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      file->error = kFileIsDirectory;
    }
    return false;
  }
  // A pipe, a console or a device is no board file, and reading one could
  // wait or go on for ever.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    file->error = kFileNotRegular;
    return false;
  }
  file->open = true;
  file->handle = reinterpret_cast<intptr_t>(handle);
  FYLOX_FILE_OPENED(file->handle, path);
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
        FYLOX_FILE_FAULT(file->handle, FileOperation::kRead, -1);
    if (planned == kFileFaultEnd) break;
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

size_t file_read_at(const File* file, int64_t offset, void* buffer, size_t size,
                    int* error) {
  *error = 0;
  if (!file->open || offset < 0) return 0;
  char* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const size_t chunk = size - done > 0x40000000 ? 0x40000000 : size - done;
    const auto position = static_cast<uint64_t>(offset) + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD n = 0;
    const int planned = FYLOX_FILE_FAULT(file->handle, FileOperation::kRead,
                                         static_cast<int64_t>(position));
    if (planned == kFileFaultEnd) break;
    if (planned != 0) {
      *error = planned;
      break;
    }
    if (!::ReadFile(handle_of(file), at + done, static_cast<DWORD>(chunk), &n,
                    &where)) {
      const DWORD failure = ::GetLastError();
      if (failure != ERROR_HANDLE_EOF) *error = static_cast<int>(failure);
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

bool file_identity(const File* file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!file->open || !::GetFileInformationByHandle(handle_of(file), &info)) {
    return false;
  }
  *identity = FileIdentity{
      info.dwVolumeSerialNumber,
      static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return true;
}

const int kFileInputOutputError = ERROR_IO_DEVICE;
// No system error has these numbers.
const int kFileNotRegular = -2;
const int kFileIsDirectory = -3;  // which the system refuses as access denied

void file_error_reason(int error, char* out, size_t size) {
  if (size == 0) return;
  const char* words = nullptr;
  switch (static_cast<DWORD>(error)) {
    case static_cast<DWORD>(kFileNotRegular):
      words = "not a regular file";
      break;
    case static_cast<DWORD>(kFileIsDirectory):
      words = "is a directory";
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      words = "no such file";
      break;
    case ERROR_ACCESS_DENIED:
      words = "permission denied";
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      words = "in use by another program";
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      words = "disk full";
      break;
    case ERROR_FILE_TOO_LARGE:
      words = "file too large";
      break;
    case ERROR_WRITE_PROTECT:
      words = "read-only file system";
      break;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
      words = "input/output error";
      break;
    default:
      break;
  }
  if (words != nullptr) {
    std::snprintf(out, size, "%s", words);
    return;
  }
  char text[256];
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
      text, sizeof text, nullptr);
  if (length == 0) {
    std::snprintf(out, size, "system error %d", error);
    return;
  }
  // The system's message is a sentence with a full stop and a line end.
  size_t end = length;
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' ||
                     text[end - 1] == '.' || text[end - 1] == ' ')) {
    --end;
  }
  text[end] = '\0';
  std::snprintf(out, size, "%s", text);
  out[0] = ascii_lower(out[0]);
}

bool file_close(File* file) {
  if (!file->open) return false;
  FYLOX_FILE_CLOSED(file->handle);
  const bool closed = ::CloseHandle(handle_of(file)) != 0;
  const DWORD error = ::GetLastError();
  *file = File{};
  if (!closed) file->error = static_cast<int>(error);
  return closed;
}

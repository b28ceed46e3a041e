// Files on Windows. Names are case-insensitive there and both separators
// work, as on DOS, so paths are opened as given. Every file is opened with
// the sharing mode that denies neither reading nor writing to others.

#include <windows.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/system_files.h"
#include "platform/testing/file_faults.h"
#include "platform/text/ascii.h"
#include "platform/win32/file_information-win32.h"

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

int64_t system_read(intptr_t handle, void* buffer, size_t size,
                    int64_t position, int* error) {
  // ReadFile takes at most a DWORD at once; the caller asks again for the
  // rest.
  const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  OVERLAPPED where{};
  if (position >= 0) {
    where.Offset =
        static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
    where.OffsetHigh =
        static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  }
  DWORD n = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(handle), buffer, chunk, &n,
                  position >= 0 ? &where : nullptr)) {
    const DWORD failure = ::GetLastError();
    // A positioned read past the end fails with this rather than reading
    // nothing.
    if (failure == ERROR_HANDLE_EOF) return 0;
    *error = static_cast<int>(failure);
    return -1;
  }
  return n;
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
  *identity = identity_of(info);
  return true;
}

bool file_identity_at(const char* path, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file_information_at(path, FILE_FLAG_BACKUP_SEMANTICS, &info)) {
    return false;
  }
  *identity = identity_of(info);
  return true;
}

// Nothing is held open here. A handle on the file, however widely it
// shares, keeps a rename over it from working on Windows, and the file a
// run holds is the very one its own new report is renamed over. Nor is it
// needed: the number NTFS gives a file counts how often its record was
// used, so a removed file's record given to a new file gives a new number.
bool file_hold_at(const char* path, FileHold* hold) {
  *hold = FileHold{false, -1, FileIdentity{}};
  hold->known = file_identity_at(path, &hold->identity);
  return hold->known;
}

void file_release(FileHold* hold) {
  *hold = FileHold{false, -1, FileIdentity{}};
}

bool file_identity_of_standard_stream(int stream, FileIdentity* identity) {
  if (stream != 1 && stream != 2) return false;
  const HANDLE handle =
      ::GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      ::GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  *identity = identity_of(info);
  return true;
}

FreeSpace file_system_free_space(const char* directory) {
  ULARGE_INTEGER available;
  FreeSpace free{};
  if (!::GetDiskFreeSpaceExA(directory, &available, nullptr, nullptr)) {
    return free;
  }
  free.known = true;
  free.bytes = static_cast<int64_t>(available.QuadPart);
  free.block = 4096;  // NTFS's cluster, as it is formatted by default
  // NTFS counts no files apart.
  return free;
}

const int kFileInputOutputError = ERROR_IO_DEVICE;
const int kFileReadOnlySystem = ERROR_WRITE_PROTECT;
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

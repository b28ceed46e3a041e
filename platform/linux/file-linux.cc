#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/linux/file-linux.h"
#include "platform/system_files.h"
#include "platform/testing/file_faults.h"
#include "platform/text/ascii.h"

namespace {

bool same_ignoring_case(const char* a, const char* b, size_t length) {
  if (std::strlen(a) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// A path under construction in a caller's buffer.
struct PathBuilder {
  char* text;
  size_t size;
  size_t length;
  bool fits;
};

void append(PathBuilder* path, const char* part, size_t length) {
  if (!path->fits || path->length + length + 1 > path->size) {
    path->fits = false;
    return;
  }
  std::memcpy(path->text + path->length, part, length);
  path->length += length;
  path->text[path->length] = '\0';
}

void append_part(PathBuilder* path, const char* part, size_t length) {
  if (path->length > 0 && path->text[path->length - 1] != '/') {
    append(path, "/", 1);
  }
  append(path, part, length);
}

// What a part of a path must name: a directory on the way, a regular file
// at the end.
enum class Kind { kDirectory, kFile };

bool is_kind(const char* path, Kind kind) {
  struct stat info {};
  if (::stat(path, &info) != 0) return false;
  return kind == Kind::kDirectory ? S_ISDIR(info.st_mode)
                                  : S_ISREG(info.st_mode);
}

// The name in `directory` that equals `part` but for case and is of the
// right kind, first in byte order so that the choice does not depend on the
// directory's own order. `path` holds the directory followed by room for
// the name, which is tried there.
bool find_ignoring_case(PathBuilder* path, size_t directory_length,
                        const char* part, size_t length, Kind kind) {
  char directory[kPathCapacity];
  std::memcpy(directory, path->text, directory_length);
  directory[directory_length] = '\0';
  DIR* listing = ::opendir(directory_length > 0 ? directory : ".");
  if (listing == nullptr) return false;
  char found[kPathCapacity];
  bool any = false;
  char* name = path->text + path->length - length;
  while (const dirent* entry = ::readdir(listing)) {
    if (!same_ignoring_case(entry->d_name, part, length)) continue;
    if (any && std::strcmp(entry->d_name, found) >= 0) continue;
    std::memcpy(name, entry->d_name, length);
    if (!is_kind(path->text, kind)) continue;
    std::memcpy(found, entry->d_name, length + 1);
    any = true;
  }
  ::closedir(listing);
  std::memcpy(name, any ? found : part, length);
  return any;
}

// Puts into `path`, which ends with the part as written, the first of the
// part's spellings that names something of the right kind: as written, in
// upper case, in lower case, then any other mix of cases found in the
// directory. The first three need no listing, so a directory that may be
// entered but not listed is no obstacle for them.
bool find_part(PathBuilder* path, size_t directory_length, const char* part,
               size_t length, Kind kind) {
  char* name = path->text + path->length - length;
  if (is_kind(path->text, kind)) return true;
  using CaseChange = char (*)(char);
  constexpr CaseChange kChanges[] = {ascii_upper, ascii_lower};
  for (const CaseChange change : kChanges) {
    for (size_t i = 0; i < length; ++i) name[i] = change(part[i]);
    if (is_kind(path->text, kind)) return true;
  }
  std::memcpy(name, part, length);
  return find_ignoring_case(path, directory_length, part, length, kind);
}

// Opens `path` if it is a regular file. Its type is looked at before it is
// opened for reading, since the open itself acts on anything else: it
// releases a writer waiting at a FIFO (which then dies of a broken pipe once
// the FIFO is refused and closed), and a device may do what its driver does
// on an open. The file then opened must be the one looked at.
// On failure `*error` says why.
int open_existing(const char* path, int* error) {
  const int probe = ::open(path, O_PATH | O_CLOEXEC);
  if (probe < 0) {
    *error = errno;
    return -1;
  }
  struct stat looked {};
  const bool known = ::fstat(probe, &looked) == 0;
  *error = !known                     ? errno
           : S_ISDIR(looked.st_mode)  ? EISDIR
           : !S_ISREG(looked.st_mode) ? kFileNotRegular
                                      : 0;
  ::close(probe);
  if (*error != 0) return -1;
  int descriptor;
  do {
    descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    *error = errno;
    return -1;
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_dev != looked.st_dev || info.st_ino != looked.st_ino ||
      ::fcntl(descriptor, F_SETFL, 0) != 0) {
    ::close(descriptor);
    *error = kFileNotRegular;  // not the file looked at a moment ago
    return -1;
  }
  return descriptor;
}

}  // namespace

bool resolve_path_ignoring_case(const char* path, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  PathBuilder built{out, size, 0, true};
  if (is_path_separator(path[0])) append(&built, "/", 1);
  const size_t path_length = std::strlen(path);
  const bool names_directory =
      path_length > 0 && is_path_separator(path[path_length - 1]);

  bool searching = true;  // false once a part was not found
  const char* part = path;
  while (*part != '\0') {
    while (is_path_separator(*part)) ++part;
    const char* end = part;
    while (*end != '\0' && !is_path_separator(*end)) ++end;
    const size_t length = static_cast<size_t>(end - part);
    if (length == 0) break;

    const char* next = end;
    while (is_path_separator(*next)) ++next;
    const Kind kind =
        *next != '\0' || names_directory ? Kind::kDirectory : Kind::kFile;
    const size_t before = built.length;
    append_part(&built, part, length);
    const bool dots = (length == 1 && part[0] == '.') ||
                      (length == 2 && part[0] == '.' && part[1] == '.');
    if (searching && built.fits && !dots) {
      // `before` is where the directory reached so far ends.
      searching = find_part(&built, before, part, length, kind);
    }
    part = end;
  }
  if (built.length > 0 && names_directory) append(&built, "/", 1);
  return built.fits;
}

void file_found_path(const char* path, char* out, size_t size) {
  struct stat info {};
  if ((::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) &&
      resolve_path_ignoring_case(path, out, size)) {
    return;
  }
  std::snprintf(out, size, "%s", path);
}

bool file_open_read(File* file, const char* path) {
  *file = File{};
  int error = 0;
  int descriptor = open_existing(path, &error);
  if (descriptor < 0 && error == ENOENT) {
    // Not as written: in another case, then, and that one's failure if it
    // exists but cannot be opened.
    char resolved[kPathCapacity];
    if (!resolve_path_ignoring_case(path, resolved, sizeof resolved)) {
      file->error = ENAMETOOLONG;
      return false;
    }
    if (std::strcmp(resolved, path) != 0) {
      descriptor = open_existing(resolved, &error);
    }
  }
  if (descriptor < 0) {
    file->error = error;
    return false;
  }
  file->open = true;
  file->handle = descriptor;
  FYLOX_FILE_OPENED(file->handle, path);
  return true;
}

int64_t system_read(intptr_t handle, void* buffer, size_t size,
                    int64_t position, int* error) {
  for (;;) {
    const int descriptor = static_cast<int>(handle);
    const ssize_t n = position < 0 ? ::read(descriptor, buffer, size)
                                   : ::pread(descriptor, buffer, size,
                                             static_cast<off_t>(position));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    *error = errno;
    return -1;
  }
}

void file_seek(File* file, int64_t offset) {
  if (!file->open) return;
  file->past_end = offset < 0;
  if (!file->past_end) {
    ::lseek(static_cast<int>(file->handle), static_cast<off_t>(offset),
            SEEK_SET);
  }
}

int64_t file_size(File* file) {
  struct stat info {};
  if (!file->open || ::fstat(static_cast<int>(file->handle), &info) != 0) {
    return 0;
  }
  return static_cast<int64_t>(info.st_size);
}

bool file_identity(const File* file, FileIdentity* identity) {
  struct stat info {};
  if (!file->open || ::fstat(static_cast<int>(file->handle), &info) != 0) {
    return false;
  }
  *identity = FileIdentity{static_cast<uint64_t>(info.st_dev),
                           static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool file_identity_at(const char* path, FileIdentity* identity) {
  struct stat info {};
  if (::stat(path, &info) != 0) return false;
  *identity = FileIdentity{static_cast<uint64_t>(info.st_dev),
                           static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool file_hold_at(const char* path, FileHold* hold) {
  *hold = FileHold{false, -1, FileIdentity{}};
  // A path only: nothing is opened for reading or writing, so a FIFO or a
  // device is held without the open's side effects, and a rename or a
  // removal of the file by another program goes ahead as ever.
  const int descriptor = ::open(path, O_PATH | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    ::close(descriptor);
    return false;
  }
  *hold = FileHold{true, descriptor,
                   FileIdentity{static_cast<uint64_t>(info.st_dev),
                                static_cast<uint64_t>(info.st_ino)}};
  return true;
}

void file_release(FileHold* hold) {
  if (hold->handle >= 0) ::close(static_cast<int>(hold->handle));
  *hold = FileHold{false, -1, FileIdentity{}};
}

bool file_identity_of_standard_stream(int stream, FileIdentity* identity) {
  struct stat info {};
  if ((stream != STDOUT_FILENO && stream != STDERR_FILENO) ||
      ::fstat(stream, &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  *identity = FileIdentity{static_cast<uint64_t>(info.st_dev),
                           static_cast<uint64_t>(info.st_ino)};
  return true;
}

FreeSpace file_system_free_space(const char* directory) {
  struct statvfs info {};
  if (::statvfs(directory, &info) != 0) return FreeSpace{};
  // The superuser may take the blocks and files kept back from others.
  const bool privileged = ::geteuid() == 0;
  const auto blocks = privileged ? info.f_bfree : info.f_bavail;
  const auto files = privileged ? info.f_ffree : info.f_favail;
  FreeSpace free{};
  free.known = true;
  free.bytes =
      static_cast<int64_t>(blocks) * static_cast<int64_t>(info.f_frsize);
  free.block = static_cast<int64_t>(info.f_bsize > 0 ? info.f_bsize : 1);
  // A file system that does not count its files says it has none.
  free.files_known = info.f_files != 0;
  free.files = static_cast<int64_t>(files);
  return free;
}

const int kFileInputOutputError = EIO;
const int kFileReadOnlySystem = EROFS;
const int kFileNotRegular = -2;  // below every errno
const int kFileIsDirectory = EISDIR;

void file_error_reason(int error, char* out, size_t size) {
  if (size == 0) return;
  const char* words = nullptr;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      words = "no such file";
      break;
    case EISDIR:
      words = "is a directory";
      break;
    case kFileNotRegular:
      words = "not a regular file";
      break;
    case EACCES:
    case EPERM:
      words = "permission denied";
      break;
    case ENOSPC:
    case EDQUOT:
      words = "disk full";
      break;
    case EFBIG:
      words = "file too large";
      break;
    case EROFS:
      words = "read-only file system";
      break;
    case ETXTBSY:
    case EBUSY:
      words = "in use by another program";
      break;
    default:
      words = std::strerror(error);
  }
  std::snprintf(out, size, "%s", words);
  out[0] = ascii_lower(out[0]);
}

bool file_close(File* file) {
  if (!file->open) return false;
  FYLOX_FILE_CLOSED(file->handle);
  const int result = ::close(static_cast<int>(file->handle));
  const int error = errno;
  *file = File{};
  // An interrupted close has still released the descriptor on Linux, and
  // retrying could close one that was reused meanwhile.
  if (result == 0 || error == EINTR) return true;
  file->error = error;
  return false;
}

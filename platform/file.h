#ifndef FYLOX_PLATFORM_FILE_H_
#define FYLOX_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>

/// Reading the board's files. Every file is opened for reading only and
/// without any lock or sharing restriction, so the board keeps full use of
/// its files while the program reads them.

/// Room for one path, terminating NUL included.
constexpr size_t kPathCapacity = 4096;

/// The files a run reads, and a report may never replace: the
/// configuration and the three files it names.
constexpr size_t kInputFileCount = 4;

/// Both separators DOS knew between a path's parts: a board's files name
/// paths either way, on every system.
inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }

/// Where the last part of `path` (a file's own name) begins: past its last
/// separator, or at its start when it has none.
inline const char* path_last_part(const char* path) {
  const char* last = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (is_path_separator(*at)) last = at + 1;
  }
  return last;
}

/// An open file, or none when `open` is false. Zero-filled is closed.
struct File {
  bool open;
  bool past_end;  // set by a seek before the start: reads yield nothing
  int error;      // why the open, the first read that failed or the close
                  // failed: the system's number (or kFileNotRegular); or 0
  intptr_t handle;
};

/// Opens the file at `path` for reading; when it cannot, false with
/// `error` saying why. A name that does not exist in any case is "no such
/// file"; a name that exists but is a directory, a FIFO or a device says so.
/// Where the system's names are case sensitive, a path whose letters differ
/// only in case from an existing file's still finds that file (the name as
/// written wins), and both "/" and
/// "\" separate the path's parts, as on the DOS systems the board's
/// configuration was written for. Only a regular file is opened: a
/// directory, a FIFO or a device is refused, without waiting on it.
bool file_open_read(File* file, const char* path);

/// The path under which file_open_read finds the file at `path`: the name
/// as written, or the one that differs from it only in case. Into `out`;
/// `path` itself when nothing is found.
void file_found_path(const char* path, char* out, size_t size);

/// Reads up to `size` bytes, fewer only at the end of the file or on a read
/// error, which `error` then tells. Returns how many were read.
size_t file_read(File* file, void* buffer, size_t size);

/// Reads up to `size` bytes at `offset` without using or moving the reading
/// position, so that several threads can read one file at once. Fewer only
/// at the end of the file or on a read error, which `*error` then tells
/// (the file's own `error` is left alone). Planned faults count its reads
/// as reads.
size_t file_read_at(const File* file, int64_t offset, void* buffer, size_t size,
                    int* error);

/// Moves the reading position to `offset` bytes from the start. Any offset
/// is accepted: after one before the start or past the end, reads yield
/// nothing.
void file_seek(File* file, int64_t offset);

/// The file's current size in bytes; 0 when it cannot be known.
int64_t file_size(File* file);

/// Closes the file; false when the system reports a failure, which `error`
/// then tells.
bool file_close(File* file);

/// Which file an open file is, for telling whether two paths name the same
/// one: its device (volume) and its number there.
struct FileIdentity {
  uint64_t device;
  uint64_t number;
};

/// Whether `a` and `b` are the identities of one file.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.number == b.number;
}

/// The identity of the open file; false when the system cannot say.
bool file_identity(const File* file, FileIdentity* identity);

/// The identity of the file `path` leads to now, links followed, without
/// opening it for reading; false when it leads to none or the system
/// cannot say.
bool file_identity_at(const char* path, FileIdentity* identity);

/// A file held as itself, open neither to read nor to write, so that while
/// it is held the system gives no other file its identity: a rule that
/// compares a file with `identity` compares it with this very file, never
/// with a number that a file since removed once had (a file system gives a
/// removed file's number to the next file made, which another program may
/// at once put under a name the run is about to open).
struct FileHold {
  bool known;       // `identity` is the file's
  intptr_t handle;  // what holds it; -1 where the system holds nothing
  FileIdentity identity;
};

/// Holds the file `path` leads to now, links followed as file_identity_at
/// follows them; false, nothing held, when it leads to none.
bool file_hold_at(const char* path, FileHold* hold);

/// Lets the held file go; nothing when none is held.
void file_release(FileHold* hold);

/// The identity of standard output (`stream` 1) or standard error (2)
/// where it is a regular file (`>>log`): the run writes it as it goes, so
/// no report may be it. False for a terminal, a pipe, a device or none.
bool file_identity_of_standard_stream(int stream, FileIdentity* identity);

/// What the file system that holds `directory` has left for the running
/// user: bytes, and files (inodes) where it counts them.
struct FreeSpace {
  bool known;
  int64_t bytes;
  int64_t block;  // the unit a file takes its room in
  bool files_known;
  int64_t files;
};
FreeSpace file_system_free_space(const char* directory);

/// Why an operation failed, from the system's error number, in words that
/// are the same on every system for the failures a sysop meets ("no such
/// file", "permission denied", "disk full", ...) and the system's own
/// message, in lower case, for the rest. Into `out` (`size` bytes).
void file_error_reason(int error, char* out, size_t size);

/// The error of a name that is neither a regular file nor a directory (a
/// FIFO, a device, a socket): "not a regular file".
extern const int kFileNotRegular;

/// The error of a name that is a directory: "is a directory".
extern const int kFileIsDirectory;

/// This system's number for an input/output error, whose reason reads
/// "input/output error", for tests that plan one.
extern const int kFileInputOutputError;

/// This system's number for a write to a read-only file system (or a
/// write-protected disk): "read-only file system".
extern const int kFileReadOnlySystem;

#endif  // FYLOX_PLATFORM_FILE_H_

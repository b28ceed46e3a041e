#ifndef FYLOX_PLATFORM_LOG_FILE_H_
#define FYLOX_PLATFORM_LOG_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

/// The run's log file: the whole console kept in the form of a log
/// (platform/text/log_text.h) whether or not standard error is a terminal,
/// with the texts the run prints on standard output among its lines, in
/// the order they were shown. The file is appended to, created if missing
/// with the permission bits the umask leaves of rw-rw-rw-, and each line
/// goes in one write in append mode, so that nothing another writer
/// appends meanwhile lands inside a line.
///
/// One run at a time: the run holds an exclusive lock on the file from its
/// open to its exit (flock on POSIX, which `flock FILE true` waits for;
/// LockFileEx on Windows, where another program that holds the file open
/// for writing shares it). A file renamed away between the open and the
/// lock (a rotation) is let go and the name opened again, so the lock is
/// always on the file the name leads to.

/// What came of opening the log.
enum class LogOpened {
  kOpened,      // open and locked: the console goes there too
  kHeld,        // another run holds its lock; nothing is kept
  kOpenFailed,  // the file cannot be opened (error)
  // a link on its path is not followed, as a report's would not be
  // (kLinkNotFollowedRefusal, platform/file_replacement.h)
  kLinkNotFollowed,
  kLockFailed,  // nor locked (error)
};

/// Opens and locks the log at `path`; on a failure `*error` is the
/// system's number. Where the system judges links (Linux), the path is
/// walked as a report's is, and the file opened from the directory the
/// walk ended in, never through a link put there after the walk.
LogOpened log_file_open(const char* path, int* error);

/// Closes the log before anything was written to it, its lock let go: the
/// run will not keep it.
void log_file_let_go();

/// Whether the console goes to a log file.
bool log_file_is_open();

/// The identity of the open log, which the run appends to as it goes, so
/// that no report replaces it; false when no log is open.
bool log_file_identity(FileIdentity* identity);

/// The `size` bytes at most of the log at `path` (another run's, as it
/// holds the lock) that end at `*end`, or at its end when `*end` is
/// negative, in `out`; how many, with `*end` moved to where they begin.
/// 0 at the file's start or when it cannot be read.
size_t log_file_read_before(const char* path, int64_t* end, char* out,
                            size_t size);

/// Appends `text`, a line of UTF-8 ending in LF, to the log at `path` as
/// one write, whoever holds its lock; false when it could not.
bool log_file_append_line(const char* path, const char* text);

/// Console text, code page 437, as the console's device gets it: `data`
/// for text from the board's files or the command line, each byte of which
/// is its glyph.
void log_file_write(const char* text, size_t length, bool data);

/// Text that went to standard output.
void log_file_note_standard_output(const char* text, size_t length);

/// Whether a write to the log failed (a full disk), and the system's
/// number of the first that did: the lines after it are not there.
bool log_file_failed(int* error);

/// The interrupt handler's part (platform/interrupt.h): the line under
/// way, ended, then the interrupt line for `request`. Only calls that are
/// safe there.
void log_file_on_interrupt(const char* request);

/// The same with a line of the handler's own (`length` bytes of code page
/// 437 console text, platform/interrupt_line.h).
void log_file_on_interrupt_text(const char* text, size_t length);

#endif  // FYLOX_PLATFORM_LOG_FILE_H_

#ifndef FYLOX_PLATFORM_WIN32_FILE_REPLACEMENT_WIN32_H_
#define FYLOX_PLATFORM_WIN32_FILE_REPLACEMENT_WIN32_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"

/// The parts of replacing a report on Windows and the record they share;
/// only they include this. The entry points of file_replacement.h are in
/// file_replacement-win32.cc, with the commit's step that puts the new file
/// in the old one's place; each other part is a file of its own:
///   replacement_access-win32.cc       access and owner checks, and what
///                                     they decide (decide)
///   replacement_temporaries-win32.cc  temporary files: their names,
///                                     creation, removal, and stale ones
///   replacement_in_place-win32.cc     the in-place rewrite, its lock
///   replacement_creation-win32.cc     the open: a new file made to take
///                                     the old one's place, or else the
///                                     old one kept to be rewritten in
///                                     place, or opened for reading to be
///                                     compared first
/// Windows has no walk of its own (the system resolves the name) and no
/// attributes to copy (ReplaceFile keeps them).

namespace replacing {

// This system's record of a replacement, in the caller's FileReplacement.
// `open` tells that the temporary file is open or, for a report rewritten
// in place, that the record is, from the start.
struct Replacement : ReplacementState {
  intptr_t handle;  // the temporary file's, when there is one
};
inline Replacement* record_of(FileReplacement* storage) {
  return replacement_record<Replacement>(storage);
}

// The temporary files exist exactly while registered for the handler to
// remove: both are done within one step.
inline void clear_unfinished(Replacement* file) {
  replacement_clear_unfinished(file);
}

// About two seconds in all.
inline constexpr int kInUseRetries = 20;
inline constexpr DWORD kInUseRetryMilliseconds = 100;

inline HANDLE handle_of(const Replacement* file) {
  return reinterpret_cast<HANDLE>(file->handle);
}

inline bool fail(Replacement* file, DWORD error) {
  file->error = static_cast<int>(error);
  file->failed = true;
  return false;
}

// replacement_access-win32.cc
// What replacement_open decides before it creates anything, and
// replacement_plan alike: whether `path` may be replaced at all, and
// (`file->in_place`) whether its old file is rewritten instead. `reason`
// says why it is refused or rewritten.
bool decide(Replacement* file, const char* path, const KeptFile* kept,
            size_t kept_count, ReplacementReason* reason);
// Whether the file at `path` has no other link, so that removing it loses
// nothing that someone linked elsewhere.
bool has_one_link(const char* path);
// Whether the file at `path` is the running user's: owned by the token's
// user, or by the owner the token gives new files (an administrator's
// files are the Administrators group's).
bool owned_by_runner(const char* path);

// replacement_temporaries-win32.cc
// Creates the temporary file beside the target `path`, hidden, and
// registers it for the handler; false with `error` set when it cannot be.
bool create_temporary(Replacement* file, const char* path);
void discard(Replacement* file);
// Removes, in `directory`, the temporary files of the reports `is_ours`
// accepts that a run ended by force left: the running user's, with no
// other link, last written more than a day ago.
void remove_stale_in(const char* directory,
                     bool (*is_ours)(const char* name, size_t length));

// replacement_in_place-win32.cc
bool rewrite_in_place(Replacement* file);
// Whether another program (another run rewriting it) holds the lock a
// rewrite in place of the file at `path` would wait for, now.
bool locked_by_another(const char* path);

// file_replacement-win32.cc
// How an old file stands, as its information tells.
OldFileStamp stamp_of(const BY_HANDLE_FILE_INFORMATION& info);

// replacement_creation-win32.cc
// replacement_open: the decision, then the new file, the old one kept to
// be rewritten in place, or the old one opened to be compared.
bool open_replacement(FileReplacement* storage, const char* path,
                      const KeptFile* kept, size_t kept_count,
                      SameContent same);

}  // namespace replacing

#endif  // FYLOX_PLATFORM_WIN32_FILE_REPLACEMENT_WIN32_H_

// A new file made to take the old one's place, beside it; or else the old
// one kept to be rewritten in place; or, for a file that may be left alone,
// the old one opened for reading to be compared with the content first.

#include <windows.h>

#include <cstdio>
#include <new>

#include "platform/file.h"
#include "platform/win32/file_information-win32.h"
#include "platform/win32/file_replacement-win32.h"

namespace replacing {
namespace {

// Opens the old file for reading, so that the content is compared with it
// before anything is made: shared with every other program, whatever it
// does with the file, and checked to be the file decide() judged. False,
// with nothing open, when it cannot be read: it is then replaced as any
// other.
bool open_to_compare(Replacement* file, const KeptFile* kept,
                     size_t kept_count) {
  File old{};
  old.handle = reinterpret_cast<intptr_t>(
      ::CreateFileA(file->target_path, GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  old.open = reinterpret_cast<HANDLE>(old.handle) != INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!old.open ||
      !::GetFileInformationByHandle(reinterpret_cast<HANDLE>(old.handle),
                                    &information) ||
      !same_file(identity_of(information), file->replaced)) {
    if (old.open) ::CloseHandle(reinterpret_cast<HANDLE>(old.handle));
    return false;
  }
  file->compared_since = stamp_of(information);
  file->comparing = true;
  file->open = true;
  file->in_place = false;  // decided again should the content differ
  file->reason = ReplacementReason::kNone;
  file->reading = old.handle;
  file->kept = kept;
  file->kept_count = kept_count;
  // The path, for the open that makes the new file should the content
  // differ.
  std::snprintf(file->temporary_path, sizeof file->temporary_path, "%s",
                file->target_path);
  return true;
}

}  // namespace

bool open_replacement(FileReplacement* storage, const char* path,
                      const KeptFile* kept, size_t kept_count,
                      SameContent same) {
  Replacement* file = new (storage->state) Replacement{};
  ReplacementReason reason;
  if (!decide(file, path, kept, kept_count, &reason)) return false;
  if (same == SameContent::kKeep && file->replaces &&
      open_to_compare(file, kept, kept_count)) {
    return true;
  }
  // Rewritten in place from the start: no new file is made.
  if (file->in_place) {
    file->open = true;
    return true;
  }
  return create_temporary(file, path);
}

}  // namespace replacing

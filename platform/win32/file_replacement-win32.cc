// Safe replacement of a report on Windows: the new content goes to a new
// file beside the old one, which takes its place in one step once it was
// written and flushed: ReplaceFile where a report exists, as it keeps the
// old file's attributes and access rights, MoveFileEx where none does.
//
// A caller viewing the report holds it open, and Windows then refuses to
// replace it. That lasts a moment as a rule, so the step is retried for
// about two seconds; after that the old file is rewritten in place through
// a handle that shares it with the reader, which is what a plain write of
// the report would have done. A report with other hard links is rewritten
// in place from the start, so that every name keeps showing one file. In
// place means what it means on every system: room claimed first, then the
// content over the old, then the old tail cut off, as one step an
// interrupt waits for.
//
// Here are the entry points, and the commit's step that puts the new file
// in place; each other part of the work is a file of its own, listed in
// file_replacement-win32.h.

#include <windows.h>

#include <cstdio>
#include <new>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"
#include "platform/testing/file_faults.h"
#include "platform/win32/file_information-win32.h"
#include "platform/win32/file_replacement-win32.h"

using namespace replacing;

ReplacementState* system_replacement_state(FileReplacement* storage) {
  return record_of(storage);
}

namespace {

// Whether the system refused to replace the target because another program
// has it open.
bool in_use(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Whether another program holds `target` open in a way that keeps it from
// being replaced. Asked before ReplaceFile, which may otherwise leave a
// half-done step's files behind when it is refused.
bool held_by_another(const char* target) {
  const HANDLE probe = ::CreateFileA(
      target, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
  }
  ::CloseHandle(probe);
  return false;
}

bool put_in_place(const char* temporary, const char* target) {
  if (held_by_another(target)) {
    ::SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  if (::GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) {
    return ::MoveFileExA(temporary, target,
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
  }
  // ReplaceFile is given full paths: not every implementation of it takes
  // relative ones.
  char full_target[kPathCapacity];
  char full_temporary[kPathCapacity];
  const DWORD target_length =
      ::GetFullPathNameA(target, sizeof full_target, full_target, nullptr);
  const DWORD temporary_length = ::GetFullPathNameA(
      temporary, sizeof full_temporary, full_temporary, nullptr);
  if (target_length == 0 || target_length >= sizeof full_target ||
      temporary_length == 0 || temporary_length >= sizeof full_temporary) {
    return false;
  }
  return ::ReplaceFileA(full_target, full_temporary, nullptr,
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
}

}  // namespace

bool replacement_open(FileReplacement* storage, const char* path,
                      const KeptFile* kept, size_t kept_count,
                      SameContent same) {
  return open_replacement(storage, path, kept, kept_count, same);
}

void replacement_plan(ReplacementPlan* plan, const char* path,
                      const KeptFile* kept, size_t kept_count) {
  *plan = ReplacementPlan{};
  DWORD user_size = sizeof plan->user;
  if (!::GetUserNameA(plan->user, &user_size)) plan->user[0] = '\0';
  // The directory as the path names it: the temporary file goes there.
  // A path of no directory names the current one.
  const int directory_length = static_cast<int>(path_last_part(path) - path);
  std::snprintf(plan->directory, sizeof plan->directory, "%.*s",
                directory_length > 0 ? directory_length - 1 : 1,
                directory_length > 0 ? path : ".");
  // Named for a person, who does not know which folder is ".".
  char absolute[kPathCapacity];
  const DWORD length =
      ::GetFullPathNameA(plan->directory, sizeof absolute, absolute, nullptr);
  if (length > 0 && length < sizeof absolute) {
    std::snprintf(plan->directory, sizeof plan->directory, "%s", absolute);
  }
  Replacement file{};
  const bool allowed = decide(&file, path, kept, kept_count, &plan->reason);
  plan->refusal = file.refusal;
  plan->error = file.error;
  plan->replaces = file.replaces;
  plan->replaced = file.replaced;
  plan->outcome = !allowed        ? ReplacementOutcome::kRefused
                  : file.in_place ? ReplacementOutcome::kInPlace
                                  : ReplacementOutcome::kReplaced;
  // A rewrite in place waits about two seconds for another run's lock,
  // then is refused: a lock held now is most likely held then.
  if (plan->outcome == ReplacementOutcome::kInPlace &&
      locked_by_another(path)) {
    plan->outcome = ReplacementOutcome::kRefused;
    plan->reason = ReplacementReason::kFileError;
    plan->refusal = kHeldByAnotherRefusal;
  }
}

// Writes `size` bytes of `at` to the new file, after what it holds.
bool system_write_new(ReplacementState* state, const char* at, size_t size) {
  Replacement* file = static_cast<Replacement*>(state);
  while (size > 0) {
    DWORD n = 0;
    const DWORD chunk =
        size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    const int planned =
        FYLOX_NAMED_FILE_FAULT(file->target_path, FileOperation::kWrite);
    if (planned != 0 || !::WriteFile(handle_of(file), at, chunk, &n, nullptr) ||
        n == 0) {
      file->error = planned != 0 ? planned : static_cast<int>(::GetLastError());
      file->failed = true;
      return false;
    }
    at += n;
    size -= n;
  }
  return true;
}

// No content is kept of content in parts, and a file rewritten in place
// takes none: a new file another program holds past the retries fails at
// the commit instead of being rewritten in place.
bool system_append_part(ReplacementState* file, const char* at, size_t size) {
  if (file->in_place) {
    file->refusal = kStreamedInPlaceRefusal;
    return fail(static_cast<Replacement*>(file), 0);
  }
  file->written = true;
  file->content = nullptr;
  return system_write_new(file, at, size);
}

// Ends the comparing but for the old file, which stays open.
intptr_t system_stop_comparing_but_old_file(ReplacementState* file) {
  file->comparing = false;
  file->open = false;
  return file->reading;
}

// The information every Windows gives tells no change of a file's record
// apart from its last write, so both times are the last write's: there a
// write is what counts as a change.
OldFileStamp replacing::stamp_of(const BY_HANDLE_FILE_INFORMATION& info) {
  const uint64_t written = ticks_of(info.ftLastWriteTime);
  return OldFileStamp{written, written,
                      whole_number(info.nFileSizeHigh, info.nFileSizeLow),
                      info.nNumberOfLinks};
}

bool system_old_file_stamp(intptr_t handle, OldFileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle),
                                    &information)) {
    return false;
  }
  *stamp = stamp_of(information);
  return true;
}

// Whether the old file, compared so far, is `size` bytes long, and its
// name still leads to it: another run that put its own file there
// meanwhile has it replaced.
bool system_old_file_stands(const ReplacementState& file, uint64_t size) {
  OldFileStamp now{};
  FileIdentity named{};
  return system_old_file_stamp(file.reading, &now) && now.size == size &&
         file_identity_at(file.target_path, &named) &&
         same_file(named, file.replaced);
}

const int kSystemInvalidCall = ERROR_INVALID_PARAMETER;
const int kSystemInterrupted = ERROR_OPERATION_ABORTED;
const int kSystemFileTooLarge = ERROR_FILE_TOO_LARGE;
const int kSystemReadFault = ERROR_READ_FAULT;

// Windows sets a process no file-size limit.
bool system_beyond_size_limit(uint64_t) { return false; }

bool replacement_commit(FileReplacement* storage) {
  bool committed = false;
  if (replacement_commit_compared(storage, &committed)) return committed;
  Replacement* file = record_of(storage);
  if (!file->open) return false;
  if (file->temporary_path[0] == '\0') {  // in place from the start
    file->open = false;
    return !file->failed && rewrite_in_place(file);
  }
  if (file->failed || (!file->synced && !::FlushFileBuffers(handle_of(file)))) {
    if (!file->failed) file->error = static_cast<int>(::GetLastError());
    discard(file);
    return false;
  }
  file->open = false;
  // The new file is visible under the report's name only once complete;
  // a hidden temporary file keeps its attribute, so it is taken off first.
  bool done = ::CloseHandle(handle_of(file)) &&
              ::SetFileAttributesA(file->temporary_path, FILE_ATTRIBUTE_NORMAL);
  if (!done) file->error = static_cast<int>(::GetLastError());
  for (int attempt = 0; done; ++attempt) {
    {
      const InterruptStepScope step(file->target_path);
      if (!step.begun()) {  // the handler removes it
        file->error = ERROR_OPERATION_ABORTED;
        return false;
      }
      if (put_in_place(file->temporary_path, file->target_path)) {
        clear_unfinished(file);
        return true;
      }
    }
    const DWORD error = ::GetLastError();
    if (!in_use(error)) {
      file->error = static_cast<int>(error);
      done = false;
      break;
    }
    if (attempt == kInUseRetries && file->content == nullptr) {
      file->error = static_cast<int>(error);  // written in parts: none kept
      done = false;
      break;
    }
    if (attempt == kInUseRetries) {
      file->in_place = true;
      file->reason = ReplacementReason::kHeldByAnother;
      done = rewrite_in_place(file);
      break;
    }
    ::Sleep(kInUseRetryMilliseconds);
  }
  const InterruptStepScope step(file->target_path);
  if (step.begun()) {
    ::DeleteFileA(file->temporary_path);
    clear_unfinished(file);
  }
  return done;
}

int replacement_commit_in_order(FileReplacement* const* files, int count) {
  for (int i = 0; i < count; ++i) {
    Replacement* file = record_of(files[i]);
    if (!file->open || file->failed || file->comparing ||
        file->temporary_path[0] == '\0') {
      continue;
    }
    if (::FlushFileBuffers(handle_of(file))) {
      file->synced = true;
    } else {
      fail(file, ::GetLastError());
    }
  }
  return replacement_commit_each(files, count);
}

void replacement_abandon(FileReplacement* storage) {
  Replacement* file = record_of(storage);
  replacement_stop_comparing(file);
  if (file->open && file->temporary_path[0] != '\0') discard(file);
  file->open = false;
}

ReplacementResult replacement_result(const FileReplacement* storage) {
  return replacement_result_of(
      *std::launder(reinterpret_cast<const Replacement*>(storage->state)));
}

void replacement_remove_stale(const char* directory,
                              bool (*is_ours)(const char* name,
                                              size_t length)) {
  remove_stale_in(directory, is_ours);
}

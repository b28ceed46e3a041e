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

// rand_s, the system's random generator, is declared only when asked for.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"
#include "platform/temporary_name.h"
#include "platform/testing/file_faults.h"

namespace {

// This system's record of a replacement, in the caller's FileReplacement.
// `open` tells that the temporary file is open or, for a report rewritten
// in place, that the record is, from the start.
struct Replacement : ReplacementState {
  intptr_t handle;  // the temporary file's, when there is one
  // Of an old file compared before anything is made: its last write time
  // when it was opened, which the bytes copied from it must still be of.
  uint64_t compared_since;
};
Replacement* record_of(FileReplacement* storage) {
  return replacement_record<Replacement>(storage);
}

// The temporary files exist exactly while registered for the handler to
// remove: both are done within one step.
void clear_unfinished(Replacement* file) { replacement_clear_unfinished(file); }

}  // namespace

ReplacementState* system_replacement_state(FileReplacement* storage) {
  return record_of(storage);
}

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

// Whether the file at `path` has no other link, so that removing it loses
// nothing that someone linked elsewhere.
bool has_one_link(const char* path) {
  const HANDLE handle = ::CreateFileA(
      path, FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool one = ::GetFileInformationByHandle(handle, &information) &&
                   information.nNumberOfLinks == 1;
  ::CloseHandle(handle);
  return one;
}

// Whether the file at `path` is the running user's: owned by the token's
// user, or by the owner the token gives new files (an administrator's
// files are the Administrators group's).
bool owned_by_runner(const char* path) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return false;
  }
  alignas(TOKEN_USER) char user[256];
  alignas(TOKEN_OWNER) char owner[256];
  DWORD size = 0;
  const bool known =
      ::GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
      ::GetTokenInformation(token, TokenOwner, owner, sizeof owner, &size);
  ::CloseHandle(token);
  alignas(SECURITY_DESCRIPTOR) char descriptor[1024];
  PSID file_owner = nullptr;
  BOOL defaulted = FALSE;
  if (!known ||
      !::GetFileSecurityA(path, OWNER_SECURITY_INFORMATION, descriptor,
                          sizeof descriptor, &size) ||
      !::GetSecurityDescriptorOwner(descriptor, &file_owner, &defaulted) ||
      file_owner == nullptr) {
    return false;
  }
  return ::EqualSid(file_owner,
                    reinterpret_cast<TOKEN_USER*>(user)->User.Sid) ||
         ::EqualSid(file_owner, reinterpret_cast<TOKEN_OWNER*>(owner)->Owner);
}

// About two seconds in all.
constexpr int kInUseRetries = 20;
constexpr DWORD kInUseRetryMilliseconds = 100;

HANDLE handle_of(const Replacement* file) {
  return reinterpret_cast<HANDLE>(file->handle);
}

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

bool fail(Replacement* file, DWORD error) {
  file->error = static_cast<int>(error);
  file->failed = true;
  return false;
}

bool set_size(HANDLE handle, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(handle);
}

// The lock two runs rewriting one report take, so that they never mix
// their content, as on other systems: a byte far past any report's end,
// which locks no content a reader reads. Another holder is waited for
// about two seconds; false when it stayed. Given up with the handle.
bool lock_in_place(HANDLE target) {
  for (int attempt = 0;; ++attempt) {
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(target,
                     LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                     0, &at)) {
      return true;
    }
    if (attempt == kInUseRetries) return false;
    ::Sleep(kInUseRetryMilliseconds);
  }
}

// Writes `size` bytes of `data` from the file's start; false when they
// could not all be written.
bool write_from_start(HANDLE target, const char* data, size_t size) {
  LARGE_INTEGER start{};
  bool done = ::SetFilePointerEx(target, start, nullptr, FILE_BEGIN) != 0;
  for (size_t left = size; done && left > 0;) {
    const DWORD chunk =
        left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD put = 0;
    done = ::WriteFile(target, data, chunk, &put, nullptr) && put > 0;
    data += put;
    left -= put;
  }
  return done;
}

// Reads `size` bytes from the file's start into `out`; false when they
// could not all be read (a handle open for writing only, a read error).
bool read_from_start(HANDLE target, char* out, size_t size) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(target, start, nullptr, FILE_BEGIN)) return false;
  while (size > 0) {
    DWORD got = 0;
    if (!::ReadFile(target, out, static_cast<DWORD>(size), &got, nullptr) ||
        got == 0) {
      return false;
    }
    out += got;
    size -= got;
  }
  return true;
}

// Writes the content over the old file's through a handle that denies
// nothing to a program holding it: the room claimed first (the file grown
// to the new size, which a full disk refuses with the old content whole),
// then the content, then the old tail cut off, one step that an interrupt
// waits for. The old content the new covers is read first, so that a
// write that fails part way puts it back (`damaged` where that fails
// too); a flush that fails after the whole rewrite leaves the new content,
// maybe not on the disk (`unflushed`). False with `refused` set when the
// target cannot be opened for writing at all.
bool rewrite_in_place(Replacement* file) {
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE target =
      ::CreateFileA(file->target_path, GENERIC_READ | GENERIC_WRITE, sharing,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE &&
      ::GetLastError() == ERROR_ACCESS_DENIED) {
    target = ::CreateFileA(file->target_path, GENERIC_WRITE, sharing, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (target == INVALID_HANDLE_VALUE) {
    file->refused = true;
    return fail(file, ::GetLastError());
  }
  if (!lock_in_place(target)) {
    ::CloseHandle(target);
    file->refused = true;
    file->refusal = "in use by another program";
    return fail(file, ERROR_LOCK_VIOLATION);
  }
  bool done = false;
  {
    const InterruptStepScope step(file->target_path,
                                  InterruptStepKind::kRewrite);
    LARGE_INTEGER old_size{};
    if (!step.begun()) {
      fail(file, ERROR_OPERATION_ABORTED);
    } else if (!::GetFileSizeEx(target, &old_size)) {
      fail(file, ::GetLastError());
    } else if (file->size > static_cast<uint64_t>(old_size.QuadPart) &&
               !set_size(target, file->size)) {
      fail(file, ::GetLastError());
      set_size(target, static_cast<uint64_t>(old_size.QuadPart));
    } else {
      const uint64_t old_length = static_cast<uint64_t>(old_size.QuadPart);
      const size_t kept = file->size < old_length
                              ? file->size
                              : static_cast<size_t>(old_length);
      char old[kInPlaceKeptBytes];
      const bool have_old =
          kept <= sizeof old && read_from_start(target, old, kept);
      done = write_from_start(target, file->content, file->size) &&
             set_size(target, file->size);
      if (!done) {
        fail(file, ::GetLastError());
        file->damaged = !(have_old && write_from_start(target, old, kept) &&
                          set_size(target, old_length));
      }
    }
  }
  if (done && !::FlushFileBuffers(target)) {
    done = fail(file, ::GetLastError());
    file->unflushed = true;
  }
  return ::CloseHandle(target) && done;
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

}  // namespace

namespace {

// What replacement_open decides before it creates anything, and
// replacement_plan alike: whether `path` may be replaced at all, and
// (`file->in_place`) whether its old file is rewritten instead. `reason`
// says why it is refused or rewritten.
bool decide(Replacement* file, const char* path, const KeptFile* kept,
            size_t kept_count, ReplacementReason* reason) {
  *file = Replacement{};
  file->unfinished = -1;
  *reason = ReplacementReason::kFileError;
  if (std::snprintf(file->target_path, sizeof file->target_path, "%s", path) >=
      static_cast<int>(sizeof file->target_path)) {
    file->error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  const DWORD attributes = ::GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Nor a file the run reads, whatever name it is reached by.
    File existing{};
    existing.handle = reinterpret_cast<intptr_t>(::CreateFileA(
        path, FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    existing.open =
        reinterpret_cast<HANDLE>(existing.handle) != INVALID_HANDLE_VALUE;
    FileIdentity identity{};
    const bool known = existing.open && file_identity(&existing, &identity);
    // A file with other hard links is rewritten in place, so that every
    // name keeps showing the same file, as on other systems.
    BY_HANDLE_FILE_INFORMATION information{};
    if (existing.open &&
        ::GetFileInformationByHandle(reinterpret_cast<HANDLE>(existing.handle),
                                     &information) &&
        information.nNumberOfLinks > 1) {
      file->in_place = true;
    }
    if (existing.open) file_close(&existing);
    file->replaces = known;
    file->replaced = identity;
    for (size_t i = 0; known && i < kept_count; ++i) {
      if (kept[i].identity.device == identity.device &&
          kept[i].identity.number == identity.number) {
        file->refusal = kept[i].refusal;
        *reason = ReplacementReason::kKept;
        return false;
      }
    }
    // A directory, or a file marked read-only, is not replaced.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      file->error = kFileIsDirectory;
      return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      file->error = ERROR_ACCESS_DENIED;
      return false;
    }
    // Nor is one the user may not write.
    const HANDLE probe =
        ::CreateFileA(path, GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE &&
        ::GetLastError() == ERROR_ACCESS_DENIED) {
      file->error = ERROR_ACCESS_DENIED;
      return false;
    }
    if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    file->error = static_cast<int>(::GetLastError());
    return false;
  }
  *reason = file->in_place ? ReplacementReason::kOtherLinks
                           : ReplacementReason::kNone;
  file->reason = *reason;
  return true;
}

}  // namespace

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
  FileIdentity identity{};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!old.open || !file_identity(&old, &identity) ||
      identity.device != file->replaced.device ||
      identity.number != file->replaced.number ||
      !::GetFileInformationByHandle(reinterpret_cast<HANDLE>(old.handle),
                                    &information)) {
    if (old.open) ::CloseHandle(reinterpret_cast<HANDLE>(old.handle));
    return false;
  }
  file->compared_since =
      (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime)
       << 32) |
      information.ftLastWriteTime.dwLowDateTime;
  file->comparing = true;
  file->open = true;
  file->in_place = false;  // decided again should the content differ
  file->reason = ReplacementReason::kNone;
  file->reading = old.handle;
  file->kept = kept;
  file->kept_count = kept_count;
  return true;
}

}  // namespace

bool replacement_open(FileReplacement* storage, const char* path,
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

// Ends the comparing of a file that may be left alone: the old file,
// open for reading, is closed.
void system_stop_comparing(ReplacementState* state) {
  Replacement* file = static_cast<Replacement*>(state);
  if (!file->comparing) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(file->reading));
  file->comparing = false;
  file->open = false;
}

namespace {

// The old file's size and last write time, by its handle; false when the
// system cannot say.
bool old_file_state(const Replacement& file, uint64_t* size,
                    uint64_t* written) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.reading),
                                    &information)) {
    return false;
  }
  *size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) |
          information.nFileSizeLow;
  *written = (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime)
              << 32) |
             information.ftLastWriteTime.dwLowDateTime;
  return true;
}

}  // namespace

// Whether the old file, compared so far, is `size` bytes long, and its
// name still leads to it: another run that put its own file there
// meanwhile has it replaced.
bool system_old_file_stands(const ReplacementState& state, uint64_t size) {
  const auto& file = static_cast<const Replacement&>(state);
  uint64_t old_size = 0;
  uint64_t written = 0;
  if (!old_file_state(file, &old_size, &written) || old_size != size) {
    return false;
  }
  File named{};
  named.handle = reinterpret_cast<intptr_t>(
      ::CreateFileA(file.target_path, FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  named.open = reinterpret_cast<HANDLE>(named.handle) != INVALID_HANDLE_VALUE;
  FileIdentity identity{};
  const bool same = named.open && file_identity(&named, &identity) &&
                    identity.device == file.replaced.device &&
                    identity.number == file.replaced.number;
  if (named.open) ::CloseHandle(reinterpret_cast<HANDLE>(named.handle));
  return same;
}

namespace {

// Gives the new file the first `size` bytes of the old one, `old`
// (replacement_copy_prefix). The old file must not have been written since
// it was opened to be compared (`since`, its last write time then), or
// those bytes may be another writer's.
bool copy_prefix(FileReplacement* storage, const Replacement& old,
                 uint64_t size, uint64_t since) {
  if (!replacement_copy_prefix(storage, old.reading, size)) return false;
  uint64_t old_size = 0;
  uint64_t written = 0;
  if (!old_file_state(old, &old_size, &written) || written != since) {
    return replacement_changed_while_compared(storage);
  }
  return true;
}

}  // namespace

// The content differs from what the old file holds: the replacement is
// opened as without SameContent::kKeep, the decisions taken again, and
// given the `prefix` bytes found equal so far. The old file is closed once
// that is done. False when the open fails, which is told as the open's
// failure, or the prefix could not be given.
bool system_open_for_content(FileReplacement* storage, uint64_t prefix) {
  Replacement* file = record_of(storage);
  Replacement old{};
  old.reading = file->reading;
  const uint64_t since = file->compared_since;
  const bool opened = replacement_open_again(storage, file->target_path);
  const bool ready =
      opened && (prefix == 0 || copy_prefix(storage, old, prefix, since));
  ::CloseHandle(reinterpret_cast<HANDLE>(old.reading));
  return ready;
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
  system_stop_comparing(file);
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
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr uint64_t kDay = 24ull * 60 * 60 * 10000000;  // 100 ns ticks
  do {
    const char* name = found.cFileName;
    size_t report = 0;
    if (!temporary_of(name, std::strlen(name), &report) ||
        !is_ours(name + 1, report) ||
        (found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        ticks(found.ftLastWriteTime) + kDay > ticks(now_time)) {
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

// Safe replacement of a report on Windows: the new content goes to a new
// file beside the old one, which takes its place in one step once it was
// written and flushed: ReplaceFile where a report exists, as it keeps the
// old file's attributes and access rights, MoveFileEx where none does.
//
// A caller viewing the report holds it open, and Windows then refuses to
// replace it. That lasts a moment as a rule, so the step is retried for
// about two seconds; after that the old file is rewritten in place through
// a handle that shares it with the reader, which is what a plain write of
// the report would have done.

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/testing/file_faults.h"

namespace {

// A step of interrupt.h for as long as it is in scope, where one may
// begin: none does once a request to end the program came. The temporary
// files exist exactly while registered for the handler to remove.
class Step {
 public:
  Step() : begun_(interrupt_step_begin(&step_)) {}
  ~Step() {
    if (begun_) interrupt_step_end(&step_);
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  bool begun() const { return begun_; }

 private:
  InterruptStep step_;
  bool begun_;
};

void clear_unfinished(FileReplacement* file) {
  interrupt_unregister_file(file->unfinished);
  file->unfinished = -1;
}

// A temporary file's name: ".<name>.fylox-<process>-<count>", a mark that
// no sysop's own copy of a report (".DIR1.backup") carries, so that the
// cleanup of stale ones never takes a file of theirs. The count is shared
// by the threads that open reports.
constexpr char kTemporaryMark[] = ".fylox-";
constexpr size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
volatile LONG g_temporary_count = 0;

// The length of the report's name in the temporary file's `name`, or 0
// when `name` is not of a temporary's form.
size_t report_of_temporary(const char* name) {
  const size_t length = std::strlen(name);
  // The last mark: a report's own name may hold one.
  const char* mark = nullptr;
  for (const char* at = name + 1; at + kTemporaryMarkLength <= name + length;
       ++at) {
    if (std::memcmp(at, kTemporaryMark, kTemporaryMarkLength) == 0) mark = at;
  }
  if (name[0] != '.' || mark == nullptr || mark == name + 1) return 0;
  const char* process = mark + kTemporaryMarkLength;
  const size_t process_digits = std::strspn(process, "0123456789");
  const char* count = process + process_digits;
  if (process_digits == 0 || *count != '-' ||
      std::strspn(count + 1, "0123456789") == 0 ||
      count[1 + std::strspn(count + 1, "0123456789")] != '\0') {
    return 0;
  }
  return static_cast<size_t>(mark - name - 1);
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

HANDLE handle_of(const FileReplacement* file) {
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

// Copies the finished temporary file over the target's content through a
// handle that denies nothing to the program holding the target. False with
// `refused` set when the target cannot be opened for writing at all.
bool rewrite_in_place(FileReplacement* file) {
  const HANDLE target =
      ::CreateFileA(file->target_path, GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    file->error = static_cast<int>(::GetLastError());
    file->refused = true;
    return false;
  }
  const HANDLE source =
      ::CreateFileA(file->temporary_path, GENERIC_READ, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool copied = source != INVALID_HANDLE_VALUE;
  char buffer[4096];
  while (copied) {
    DWORD got = 0;
    if (!::ReadFile(source, buffer, sizeof buffer, &got, nullptr)) {
      copied = false;
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    copied = ::WriteFile(target, buffer, got, &put, nullptr) && put == got;
  }
  if (source != INVALID_HANDLE_VALUE) ::CloseHandle(source);
  copied = copied && ::SetEndOfFile(target) && ::FlushFileBuffers(target);
  return ::CloseHandle(target) && copied;
}

void discard(FileReplacement* file) {
  const Step step;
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
bool decide(FileReplacement* file, const char* path, const KeptFile* kept,
            size_t kept_count, ReplacementReason* reason) {
  *file = FileReplacement{};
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
  return true;
}

}  // namespace

bool replacement_open(FileReplacement* file, const char* path,
                      const KeptFile* kept, size_t kept_count) {
  ReplacementReason reason;
  if (!decide(file, path, kept, kept_count, &reason)) return false;

  // Beside the target, so that the move stays on one volume; created new,
  // so that it is never a file that someone else made.
  const char* slash = std::strrchr(path, '\\');
  const char* other = std::strrchr(path, '/');
  if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
  const int directory_length =
      slash != nullptr ? static_cast<int>(slash - path + 1) : 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(
        file->temporary_path, sizeof file->temporary_path, "%.*s.%s%s%lu-%lu",
        directory_length, path, path + directory_length, kTemporaryMark,
        ::GetCurrentProcessId(),
        static_cast<unsigned long>(::InterlockedIncrement(&g_temporary_count)));
    const Step step;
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
  const char* slash = std::strrchr(path, '\\');
  const char* other = std::strrchr(path, '/');
  if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
  std::snprintf(plan->directory, sizeof plan->directory, "%.*s",
                slash != nullptr ? static_cast<int>(slash - path) : 1,
                slash != nullptr ? path : ".");
  FileReplacement file;
  const bool allowed = decide(&file, path, kept, kept_count, &plan->reason);
  plan->refusal = file.refusal;
  plan->error = file.error;
  plan->replaces = file.replaces;
  plan->replaced = file.replaced;
  plan->outcome = !allowed        ? ReplacementOutcome::kRefused
                  : file.in_place ? ReplacementOutcome::kInPlace
                                  : ReplacementOutcome::kReplaced;
}

bool replacement_replaces(const FileReplacement& file, FileIdentity* identity) {
  if (file.replaces) *identity = file.replaced;
  return file.replaces;
}

void replacement_abandon(FileReplacement* file) {
  if (file->open) discard(file);
}

bool replacement_sync(FileReplacement* file) {
  if (!file->open || file->failed || file->in_place) return false;
  if (!::FlushFileBuffers(handle_of(file))) {
    file->error = static_cast<int>(::GetLastError());
    file->failed = true;
    return false;
  }
  file->synced = true;
  return true;
}

bool replacement_write(FileReplacement* file, const void* data, size_t size) {
  if (!file->open || file->failed) return false;
  const char* at = static_cast<const char*>(data);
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

bool replacement_commit(FileReplacement* file) {
  if (!file->open) return false;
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
  if (done && file->in_place) {
    done = rewrite_in_place(file);
  } else if (done) {
    for (int attempt = 0;; ++attempt) {
      {
        const Step step;
        if (!step.begun()) return false;  // the handler removes it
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
      if (attempt == kInUseRetries) {
        done = rewrite_in_place(file);
        break;
      }
      ::Sleep(kInUseRetryMilliseconds);
    }
  }
  const Step step;
  if (step.begun()) {
    ::DeleteFileA(file->temporary_path);
    clear_unfinished(file);
  }
  return done;
}

// A file rewritten in place here is copied from a complete temporary file,
// so the space its content needs was already found.
bool replacement_reserve(FileReplacement* file, int64_t) {
  return file->open && !file->failed;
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
    const size_t report = report_of_temporary(name);
    if (report == 0 || !is_ours(name + 1, report) ||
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

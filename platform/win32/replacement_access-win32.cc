// Whether a report may be replaced, and how: the access and owner checks,
// and the decision they make.

#include <windows.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/win32/file_information-win32.h"
#include "platform/win32/file_replacement-win32.h"

namespace replacing {

bool has_one_link(const char* path) {
  BY_HANDLE_FILE_INFORMATION information{};
  return file_information_at(path, FILE_FLAG_OPEN_REPARSE_POINT,
                             &information) &&
         information.nNumberOfLinks == 1;
}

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
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known =
        file_information_at(path, FILE_FLAG_BACKUP_SEMANTICS, &information);
    const FileIdentity identity =
        known ? identity_of(information) : FileIdentity{};
    // A file with other hard links is rewritten in place, so that every
    // name keeps showing the same file, as on other systems.
    if (known && information.nNumberOfLinks > 1) file->in_place = true;
    file->replaces = known;
    file->replaced = identity;
    const char* kept_refusal =
        known ? replacement_kept_refusal(identity, kept, kept_count) : nullptr;
    if (kept_refusal != nullptr) {
      file->refusal = kept_refusal;
      *reason = ReplacementReason::kKept;
      return false;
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

}  // namespace replacing

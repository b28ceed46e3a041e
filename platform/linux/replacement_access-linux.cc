// Whether the file the walk reached may be replaced, and how: the access
// and owner checks, and the decision they make.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/file_replacement-linux.h"

namespace replacing {
namespace {

// Whether the running user may write the file reached, asked of its
// descriptor; a kernel that cannot be asked so is asked of its name in the
// directory the walk ended in, where an open checks what it finds anyway.
bool may_write(const Reached& reached, int directory, const char* name) {
  if (::faccessat(reached.target, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) return false;
  return ::faccessat(directory, name, W_OK, AT_EACCESS) == 0;
}

bool in_group(gid_t group) {
  if (group == ::getegid()) return true;
  gid_t groups[256];
  const int count = ::getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

// Whether a file we create can be given `info`'s owner and group.
bool may_give_ownership(const struct stat& info) {
  if (::geteuid() == 0) return true;
  return info.st_uid == ::geteuid() && in_group(info.st_gid);
}

}  // namespace

// Walks `path` (see walk, which `where` is given to) and judges what it
// reached; `reason` says why a file is refused or rewritten in place. A
// refusal leaves nothing open; otherwise `file->directory` and
// `reached->target` are the caller's to close.
Step decide(Replacement* file, const char* path, const KeptFile* kept,
            size_t kept_count, Reached* reached, ReplacementReason* reason,
            char* where) {
  *file = Replacement{};
  file->directory = -1;
  file->held = -1;
  file->unfinished = -1;
  file->spool = -1;
  if (!walk(file, path, reached, where)) {
    *reason = file->refusal != nullptr ? ReplacementReason::kLinkNotFollowed
                                       : ReplacementReason::kFileError;
    return Step::kRefuse;
  }
  *reason = ReplacementReason::kNone;
  if (!reached->exists) return Step::kCreate;
  const struct stat& info = reached->info;
  file->replaces = true;
  file->replaced = FileIdentity{static_cast<uint64_t>(info.st_dev),
                                static_cast<uint64_t>(info.st_ino)};
  *reason = ReplacementReason::kFileError;
  const char* kept_refusal =
      replacement_kept_refusal(file->replaced, kept, kept_count);
  if (kept_refusal != nullptr) {
    file->refusal = kept_refusal;
    *reason = ReplacementReason::kKept;
  } else if (!S_ISREG(info.st_mode)) {
    file->error = S_ISDIR(info.st_mode) ? kFileIsDirectory : kFileNotRegular;
  } else if ((info.st_mode & 0222) == 0) {
    file->error = EACCES;
  } else if (!may_write(*reached, static_cast<int>(file->directory),
                        file->target_path)) {
    file->error = errno;
  } else {
    // A new file could not be the same file to everyone who knows the old
    // one: the old one is rewritten.
    *reason = info.st_nlink > 1           ? ReplacementReason::kOtherLinks
              : !may_give_ownership(info) ? ReplacementReason::kOwnerNotGiven
                                          : ReplacementReason::kNone;
    return *reason == ReplacementReason::kNone ? Step::kCreate : Step::kInPlace;
  }
  ::close(reached->target);
  reached->target = -1;
  give_up(file);
  return Step::kRefuse;
}

}  // namespace replacing

// The temporary files beside the reports (named as temporary_name.h says):
// their creation and registration for the handler, their removal, and the
// cleanup of those a run ended by force left.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>


#include "platform/linux/file_replacement-linux.h"
#include "platform/temporary_name.h"

static_assert(NAME_MAX == kLongestFileName, "the name's room is the system's");

namespace replacing {

// After a request to end the program, the handler removes the temporary
// file: its directory stays open for that, as long as the process lasts.
void leave_to_handler(Replacement* file) {
  if (file->open) ::close(static_cast<int>(file->handle));
  file->open = false;
  file->directory = -1;
  if (file->held >= 0) ::close(file->held);
  file->held = -1;
}

void discard(Replacement* file) {
  const InterruptStepScope step(file->target_path);
  if (!step.begun()) {
    leave_to_handler(file);
    return;
  }
  if (file->open) ::close(static_cast<int>(file->handle));
  file->open = false;
  ::unlinkat(static_cast<int>(file->directory), file->temporary_path, 0);
  clear_unfinished(file);
}

// Removes, in `directory`, the temporary files of the reports `is_ours`
// accepts (or, with `only`, of that report alone) that a run ended by
// force left: regular files of the running user's with no other link, last
// written more than a day ago, so that none still being written by another
// run, nor a copy that someone linked elsewhere, is touched.
void remove_stale_in(int directory, const char* only,
                     bool (*is_ours)(const char* name, size_t length)) {
  const int listed =
      ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return;
  }
  const time_t stale_before = ::time(nullptr) - kStaleTemporarySeconds;
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    struct stat info {};
    if (temporary_to_clean(name, only, is_ours) &&
        ::fstatat(listed, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        info.st_uid == ::geteuid() && info.st_mtime < stale_before) {
      ::unlinkat(listed, name, 0);
    }
  }
  ::closedir(listing);
}

// Whether `directory` is the current directory, which the run clears of
// stale temporary files as it starts.
bool is_current_directory(int directory) {
  struct stat here {};
  struct stat there {};
  return ::stat(".", &here) == 0 && ::fstat(directory, &there) == 0 &&
         here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

// Creates the temporary file beside the target, exclusively, so that it
// never writes through a link or into a file someone else made, with the
// permission bits `mode` that the umask (or the directory's default access
// list) leaves.
int create_temporary(Replacement* file, mode_t mode) {
  const InterruptStepScope step(file->target_path);
  if (!step.begun()) {
    errno = EINTR;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTemporaryTail];
    if (::getentropy(random, sizeof random) != 0) return -1;
    if (!temporary_name(file->temporary_path, sizeof file->temporary_path,
                        file->target_path, random)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int descriptor = ::openat(
        static_cast<int>(file->directory), file->temporary_path,
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor >= 0) {
      file->unfinished =
          interrupt_register_file(file->directory, file->temporary_path);
      if (file->unfinished >= 0) return descriptor;
      // No room to register it for removal: it must not be left behind.
      ::unlinkat(static_cast<int>(file->directory), file->temporary_path, 0);
      ::close(descriptor);
      errno = EMFILE;
      return -1;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace replacing

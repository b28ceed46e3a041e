// A new file made to take the old one's place: created beside it, given the
// old one's owner, group, permission bits and attributes, or else the old
// one rewritten in place; or, for a file that may be left alone, the old
// one opened for reading to be compared with the content first.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/linux/file_replacement-linux.h"
#include "platform/testing/file_faults.h"

namespace replacing {
namespace {

// Opens the old file the walk reached for reading, so that the content is
// compared with it before anything is made, and keeps what the open that
// then makes the new file needs: `path` (where the temporary's name goes
// later) and `kept`. Checked to be the file the walk reached, and read
// without changing its access time where the file is the user's to ask
// that. While open, the old file's number is given to no other file, as
// `held` keeps it otherwise; its directory stays open to ask, once the
// content is known, whether the name still leads to it. False, with
// nothing of it open, when it cannot be read: it is then replaced as any
// other.
bool open_to_compare(Replacement* file, const Reached& reached,
                     const char* path, const KeptFile* kept,
                     size_t kept_count) {
  if (std::strlen(path) >= sizeof file->temporary_path) return false;
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor =
      ::openat(file->directory, file->target_path, flags | O_NOATIME);
  if (descriptor < 0 && errno == EPERM) {
    descriptor = ::openat(file->directory, file->target_path, flags);
  }
  if (descriptor < 0) return false;
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 ||
      opened.st_dev != reached.info.st_dev ||
      opened.st_ino != reached.info.st_ino) {
    ::close(descriptor);
    return false;
  }
  file->comparing = true;
  file->open = true;
  file->reading = descriptor;
  file->compared_since = stamp_of(opened);
  file->kept = kept;
  file->kept_count = kept_count;
  std::snprintf(file->temporary_path, sizeof file->temporary_path, "%s", path);
  return true;
}

}  // namespace

// replacement_open, once: false with `changed` set when the old file was
// put elsewhere meanwhile, nothing of the try left.
bool open_once(FileReplacement* storage, const char* path, const KeptFile* kept,
               size_t kept_count, SameContent same) {
  Replacement* file = new (storage->state) Replacement{};
  Reached reached;
  ReplacementReason reason;
  const Step step =
      decide(file, path, kept, kept_count, &reached, &reason, nullptr);
  if (step == Step::kRefuse) return false;
  const ReachedClosed closing(&reached);
  FYLOX_REPLACEMENT_WALKED(path);
  if (same == SameContent::kKeep && reached.exists &&
      open_to_compare(file, reached, path, kept, kept_count)) {
    return true;
  }
  const int directory = static_cast<int>(file->directory);
  // A report a link leads elsewhere, or to another name, has its temporary
  // files there under that name: the look as the run starts takes only the
  // reports' own names, and only in the current directory.
  if (reached.elsewhere && (std::strcmp(file->target_path, path) != 0 ||
                            !is_current_directory(directory))) {
    remove_stale_in(directory, file->target_path, nullptr);
  }
  const struct stat& info = reached.info;
  const bool exists = reached.exists;
  if (step == Step::kInPlace) return open_in_place(file, info, reason);

  // A new report gets what the kernel gives a new file: the umask is read
  // by no one, as changing it to read it would change it for every thread.
  // A replacement is created for its owner alone, and given the old one's
  // bits before it is written. A report we may write in a directory we may
  // not is rewritten in place, as any other program writing to it would.
  // Any other failure (a request to end the program, no room, no
  // descriptor left) is only that: rewriting in place would give up what
  // the new file keeps, that a reader never sees it half written.
  const int descriptor = create_temporary(file, exists ? 0600 : 0666);
  if (descriptor < 0) {
    file->error = errno;
    const bool refused = errno == EACCES || errno == EPERM;
    return exists && refused
               ? open_in_place(file, info,
                               ReplacementReason::kDirectoryNotWritable)
               : give_up(file);
  }
  file->open = true;
  file->handle = descriptor;
  if (!exists) return true;
  // The owner first: changing it clears bits that the mode then sets again.
  // What the new file got is what counts: a directory with the setgid bit
  // hands its own group to every file made in it.
  struct stat created {};
  const bool owned =
      ::fstat(descriptor, &created) == 0 &&
      ((created.st_uid == info.st_uid && created.st_gid == info.st_gid) ||
       ::fchown(descriptor, info.st_uid, info.st_gid) == 0);
  // What the old file had that a new one cannot be given is kept by
  // rewriting the old one; an owner whose quota has no room left for the
  // new file is no room, which fails the report as a full disk does.
  if (!owned || ::fchmod(descriptor, info.st_mode & 0777) != 0) {
    const int error = errno;
    discard(file);
    if (error == EDQUOT || error == ENOSPC) {
      file->error = error;
      return give_up(file);
    }
    return open_in_place(file, info, ReplacementReason::kOwnerNotGiven);
  }
  int no_room = 0;
  bool changed = false;
  if (!copy_attributes(reached, directory, file->target_path, descriptor,
                       &no_room, &changed)) {
    discard(file);
    if (changed) {
      file->changed = true;
      return give_up(file);
    }
    // A full disk, or no descriptor left, is that failure, as for the new
    // file's content: never a reason to give up the one step a new file
    // is.
    if (no_room != 0) {
      file->error = no_room;
      return give_up(file);
    }
    return open_in_place(file, info, ReplacementReason::kAttributesUnknown);
  }
  file->held = reached.target;
  reached.target = -1;
  return true;
}

}  // namespace replacing

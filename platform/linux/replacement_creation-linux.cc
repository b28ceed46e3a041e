// A new file made to take the old one's place: created beside it, given the
// old one's owner, group, permission bits and attributes, or else the old
// one rewritten in place.

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "platform/linux/file_replacement-linux.h"

namespace replacing {

// replacement_open, once: false with `changed` set when the old file was
// put elsewhere meanwhile, nothing of the try left.
bool open_once(FileReplacement* storage, const char* path, const KeptFile* kept,
               size_t kept_count) {
  Replacement* file = new (storage->state) Replacement{};
  Reached reached;
  ReplacementReason reason;
  const Step step =
      decide(file, path, kept, kept_count, &reached, &reason, nullptr);
  if (step == Step::kRefuse) return false;
  const ReachedClosed closing(&reached);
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

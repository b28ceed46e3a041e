// Replacing a report on POSIX systems.
//
// The usual way is a temporary file beside the report, renamed over it once
// complete. A rename gives the name a new inode, so the new file gets the old
// one's owner, group and permission bits first; where that cannot work (the
// old file has other names, or we may not give its owner or group away), the
// old file is rewritten in place, which keeps all of that by itself.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/limits.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/system_replacement.h"
#include "platform/testing/file_faults.h"

namespace {

// This system's record of a replacement, in the caller's FileReplacement.
struct Replacement : ReplacementState {
  bool stepping;  // rewriting in place, which a request to end waits for
  bool changed;   // the old file was put elsewhere meanwhile: open again
  int handle;
  int directory;  // the target's, which the two names below are in
  // The old file a new one replaces, held (as a path only) from the open
  // to the end: while `replaced` names it, no other file may get its
  // number. Another run putting its own report there meanwhile frees the
  // old file, and the next file made (that run's DIR<n>G, say) could get
  // the same number and be taken for it.
  int held;
  InterruptStep step;
};
Replacement* record_of(FileReplacement* storage) {
  return replacement_record<Replacement>(storage);
}

void clear_unfinished(Replacement* file) { replacement_clear_unfinished(file); }

// What the walk reached: the report's file, if it exists, opened as a path
// only, and what fstat says of that descriptor. Every later step checks
// against this, never against a second lookup of the name.
struct Reached {
  bool exists;
  bool elsewhere;  // the walk left the current directory (or may have)
  int target;      // O_PATH descriptor of the file, or -1
  struct stat info;
};

// A link of someone else's that the walk follows: whatever its text leads
// to must be that user's. `tail` is the length of the path still to walk
// once the link's text has been walked, which is where its end is reached.
struct Pledge {
  size_t tail;
  uid_t owner;
};
constexpr int kMostLinks = 40;

// Whether the object at descriptor `reached` keeps the pledges of the links
// whose text ends where `remaining` bytes of the path are left. A link of
// another user's is followed only to that user's own file or directory:
// otherwise whoever may make a link where a report is written (a display
// directory another user owns) could point a job run by the superuser at
// any file and have it overwritten.
bool keeps_pledges(Pledge* pledges, int* count, size_t remaining,
                   const struct stat& reached, Replacement* file) {
  for (; *count > 0 && pledges[*count - 1].tail == remaining; --*count) {
    if (reached.st_uid != pledges[*count - 1].owner) {
      file->refusal = "symbolic link not followed";
      return false;
    }
  }
  return true;
}

// Reads the text of the link `link` (described by `info`) in `directory`
// into `target`, once its owner was judged: a pledge is added for another
// user's link, whose text ends where `rest` is left of the path. Its
// length, or -1 with the refusal or error in `file`.
ssize_t read_link(int directory, int link, const struct stat& info,
                  const char* rest, int links, Pledge* pledges,
                  int* pledge_count, char (&target)[kPathCapacity],
                  Replacement* file) {
  if (links > kMostLinks) {
    file->error = ELOOP;
    return -1;
  }
  if (info.st_uid != ::geteuid()) {
    struct stat holder {};
    if (::fstat(directory, &holder) != 0) {
      file->error = errno;
      return -1;
    }
    const bool shared =
        (holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH);
    if (shared && info.st_uid != holder.st_uid) {
      file->refusal = "symbolic link not followed";
      return -1;
    }
    pledges[(*pledge_count)++] = Pledge{std::strlen(rest), info.st_uid};
  }
  const ssize_t n = ::readlinkat(link, "", target, sizeof target);
  if (n < 0) {
    file->error = errno;
    return -1;
  }
  if (n == 0 || n >= static_cast<ssize_t>(sizeof target)) {
    file->error = ENAMETOOLONG;
    return -1;
  }
  target[n] = '\0';
  return n;
}

// Walks `path` one name at a time, each opened as a path relative to the
// directory before and none through a link, so that every link met on the
// way (a directory's as much as the report's own) is judged by its own
// owner and followed only as its text was read at that moment: the link's
// owner and text are both read from one descriptor of the link itself, and
// what its text leads to is checked by fstat of what was opened. A link
// swapped meanwhile therefore cannot lead anywhere its owner's rule would
// not. A path longer than the system takes whole still works.
//
// A link is followed when it is ours. One of someone else's is followed
// only where the system's protected-link rule would follow it (in a
// directory that is both sticky and world-writable, only a link of the
// directory's owner), and only to what is that user's own.
//
// On success `file->directory` is the directory that holds the target,
// `file->target_path` the target's name there and `reached` what it is. A
// name that does not exist is fine as the last one (the report is new),
// unless a link named it.
//
// With `where`, the path of the directory that holds the target is put
// there as the walk spelled it, links replaced by what they name.
bool walk(Replacement* file, const char* path, Reached* reached, char* where) {
  reached->exists = false;
  reached->elsewhere = path[0] == '/';
  reached->target = -1;
  char pending[kPathCapacity];  // what is left of the path
  if (std::snprintf(pending, sizeof pending, "%s", path) >=
      static_cast<int>(sizeof pending)) {
    file->error = ENAMETOOLONG;
    return false;
  }
  int directory =
      ::open(pending[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) file->error = errno;
  if (where != nullptr) std::strcpy(where, pending[0] == '/' ? "/" : ".");
  bool named_by_link = false;
  Pledge pledges[kMostLinks + 1];
  int pledge_count = 0;
  size_t at = 0;
  for (int links = 0; directory >= 0;) {
    while (pending[at] == '/') ++at;
    struct stat info {};
    // A link whose text ends here led to this directory.
    if (pledge_count > 0 &&
        pledges[pledge_count - 1].tail == std::strlen(pending + at) &&
        (::fstat(directory, &info) != 0 ||
         !keeps_pledges(pledges, &pledge_count, std::strlen(pending + at), info,
                        file))) {
      if (file->refusal == nullptr) file->error = errno;
      break;
    }
    size_t end = at;
    while (pending[end] != '\0' && pending[end] != '/') ++end;
    size_t rest = end;
    while (pending[rest] == '/') ++rest;
    const size_t length = end - at;
    // The last name must be a file's: one followed by a slash is not.
    if (length == 0 || (pending[rest] == '\0' && rest != end)) {
      file->error = kFileIsDirectory;
      break;
    }
    if (length > NAME_MAX) {
      file->error = ENAMETOOLONG;
      break;
    }
    char name[NAME_MAX + 1];
    std::memcpy(name, pending + at, length);
    name[length] = '\0';
    const bool last = pending[rest] == '\0';

    const int opened =
        ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
      file->error = errno;
      if (errno != ENOENT || !last || named_by_link) break;
      file->error = 0;
      file->directory = directory;
      std::memcpy(file->target_path, name, length + 1);
      return true;  // to be created
    }
    if (::fstat(opened, &info) != 0) {
      file->error = errno;
      ::close(opened);
      break;
    }
    if (S_ISLNK(info.st_mode)) {
      char target[kPathCapacity];
      const ssize_t n =
          read_link(directory, opened, info, pending + rest, ++links, pledges,
                    &pledge_count, target, file);
      ::close(opened);
      if (n < 0) break;
      // The link's text takes its name's place in what is left to walk.
      char next[kPathCapacity];
      if (std::snprintf(next, sizeof next, "%s%s%s", target, last ? "" : "/",
                        pending + rest) >= static_cast<int>(sizeof next)) {
        file->error = ENAMETOOLONG;
        break;
      }
      std::memcpy(pending, next, sizeof pending);
      at = 0;
      reached->elsewhere = true;
      if (last) named_by_link = true;
      if (target[0] == '/') {
        ::close(directory);
        directory = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0) file->error = errno;
        if (where != nullptr) std::strcpy(where, "/");
      }
      continue;
    }
    if (!keeps_pledges(pledges, &pledge_count, std::strlen(pending + rest),
                       info, file)) {
      ::close(opened);
      break;
    }
    if (last) {
      file->directory = directory;
      std::memcpy(file->target_path, name, length + 1);
      reached->exists = true;
      reached->target = opened;
      reached->info = info;
      return true;
    }
    ::close(directory);
    directory = opened;
    reached->elsewhere = true;
    if (!S_ISDIR(info.st_mode)) {
      file->error = ENOTDIR;
      break;
    }
    if (where != nullptr && std::strcmp(name, ".") != 0) {
      const size_t used = std::strlen(where);
      std::snprintf(where + used, kPathCapacity - used, "%s%s",
                    std::strcmp(where, "/") == 0 ? "" : "/", name);
    }
    at = rest;
  }
  if (directory >= 0) ::close(directory);
  if (file->error == 0 && file->refusal == nullptr) file->error = ENOENT;
  return false;
}

// Closes the descriptor of what the walk reached when its user is done.
class ReachedClosed {
 public:
  explicit ReachedClosed(Reached* reached) : reached_(reached) {}
  ~ReachedClosed() {
    if (reached_->target >= 0) ::close(reached_->target);
    reached_->target = -1;
  }
  ReachedClosed(const ReachedClosed&) = delete;
  ReachedClosed& operator=(const ReachedClosed&) = delete;

 private:
  Reached* reached_;
};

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

// Every end of a replacement comes here: what it held open goes.
void close_directory(Replacement* file) {
  if (file->directory >= 0) ::close(static_cast<int>(file->directory));
  file->directory = -1;
  if (file->held >= 0) ::close(file->held);
  file->held = -1;
}

// Ends a replacement that did not come to be: nothing of it stays.
bool give_up(Replacement* file) {
  close_directory(file);
  return false;
}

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
  const InterruptStepScope step;
  if (!step.begun()) {
    leave_to_handler(file);
    return;
  }
  if (file->open) ::close(static_cast<int>(file->handle));
  file->open = false;
  ::unlinkat(static_cast<int>(file->directory), file->temporary_path, 0);
  clear_unfinished(file);
}

// How long a lock another program holds on a file to be rewritten in place
// is waited for, in tries a tenth of a second apart: about two seconds, as
// Windows waits for a file another program holds open.
constexpr int kLockTries = 20;

// Takes the lock of a file rewritten in place, waiting a bounded time for
// another holder; false with `file->refusal` set when it stayed taken.
bool lock_in_place(Replacement* file, int descriptor) {
  for (int attempt = 0;; ++attempt) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      file->error = errno;
      return false;
    }
    if (attempt == kLockTries) {
      file->refusal = "in use by another program";
      return false;
    }
    timespec pause{0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// Opens the existing regular file `info` describes for rewriting, for
// `reason`. Opened without following a link and without waiting on a FIFO,
// then checked to be that same file, so that nothing swapped in meanwhile
// is written. Opened for reading too where it may be: the C library claims
// room on a file system without the call by reading each block first. It
// is locked at the commit (see rewrite_in_place), not here.
bool open_in_place(Replacement* file, const struct stat& info,
                   ReplacementReason reason) {
  file->in_place = true;
  file->reason = reason;
  const int flags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int descriptor = -1;
  // A file another program holds a lease on (a file server caching it for
  // a client) is not opened for writing at once: the open asks the holder
  // to let it go and, not waiting, fails with EWOULDBLOCK. It is tried
  // again as a lock is waited for, then refused as the lock is.
  for (int attempt = 0;; ++attempt) {
    descriptor = ::openat(file->directory, file->target_path, O_RDWR | flags);
    if (descriptor < 0 && errno == EACCES) {
      descriptor =
          ::openat(file->directory, file->target_path, O_WRONLY | flags);
    }
    if (descriptor >= 0 || errno != EWOULDBLOCK) break;
    if (attempt == kLockTries) {
      file->refusal = "in use by another program";
      return give_up(file);
    }
    timespec pause{0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  if (descriptor < 0) {
    file->error = errno;
    return give_up(file);
  }
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != info.st_dev || opened.st_ino != info.st_ino ||
      ::fcntl(descriptor, F_SETFL, 0) != 0) {
    file->error = kFileNotRegular;
    // Another file of the name is another run's new report, most likely:
    // the open begins again with it.
    file->changed = S_ISREG(opened.st_mode);
    ::close(descriptor);
    return give_up(file);
  }
  file->open = true;
  file->handle = descriptor;
  file->error = 0;  // whatever made the new file impossible
  return true;
}

// Room for one attribute's value, the old file's and the new one's: off the
// stack, which a small limit (or a thread's) may not hold, and shared under
// a lock, as reports may be opened on two threads at once.
char g_old_value[XATTR_SIZE_MAX];
char g_new_value[XATTR_SIZE_MAX];
pthread_mutex_t g_values_lock = PTHREAD_MUTEX_INITIALIZER;

class ValuesLocked {
 public:
  ValuesLocked() { ::pthread_mutex_lock(&g_values_lock); }
  ~ValuesLocked() { ::pthread_mutex_unlock(&g_values_lock); }
  ValuesLocked(const ValuesLocked&) = delete;
  ValuesLocked& operator=(const ValuesLocked&) = delete;
};

// The old file's extended attributes, read through a descriptor that opens
// its content: `name` in `directory`, checked to be the file the walk
// reached. A file we may write but not read is read through its O_PATH
// descriptor's entry in /proc instead, the one way to ask a descriptor
// that opens no content; only then does a system without /proc leave the
// attributes unknown.
class OldAttributes {
 public:
  OldAttributes(const Reached& reached, int directory, const char* name) {
    descriptor_ =
        ::openat(directory, name,
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (descriptor_ >= 0) {
      known_ = ::fstat(descriptor_, &opened) == 0 &&
               opened.st_dev == reached.info.st_dev &&
               opened.st_ino == reached.info.st_ino;
      changed_ = !known_;
    } else if (errno == ENOENT) {
      changed_ = true;
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
      // The process or the system is short of something a retry later may
      // have: not a file whose attributes a new one cannot be given.
      shortage_ = errno;
    } else if (errno == EACCES) {
      std::snprintf(proc_path_, sizeof proc_path_, "/proc/self/fd/%d",
                    reached.target);
      known_ = true;
    }
  }
  ~OldAttributes() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  OldAttributes(const OldAttributes&) = delete;
  OldAttributes& operator=(const OldAttributes&) = delete;

  bool known() const { return known_; }
  // The name no longer leads to the file the walk reached.
  bool changed() const { return changed_; }
  // The open failed for want of a descriptor or memory: its error.
  int shortage() const { return shortage_; }
  ssize_t list(char* names, size_t size) const {
    return descriptor_ >= 0 ? ::flistxattr(descriptor_, names, size)
                            : ::listxattr(proc_path_, names, size);
  }
  ssize_t get(const char* attribute, void* value, size_t size) const {
    return descriptor_ >= 0 ? ::fgetxattr(descriptor_, attribute, value, size)
                            : ::getxattr(proc_path_, attribute, value, size);
  }

 private:
  int descriptor_ = -1;
  bool known_ = false;
  bool changed_ = false;
  int shortage_ = 0;
  char proc_path_[64] = {};
};

// Whether `attribute` is one of the `size` bytes of names in `names`.
bool is_listed(const char* names, ssize_t size, const char* attribute) {
  for (ssize_t at = 0; at < size;
       at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    if (std::strcmp(names + at, attribute) == 0) return true;
  }
  return false;
}

// Gives the new file `descriptor` every extended attribute of the old one
// (`name` in `directory`, which the walk reached): its access control list
// among them, which the system keeps as one. An attribute the new file
// already has with the same value (a security label given to every new
// file) needs no copy; one the old file lacks goes, as the access list a
// directory's default one gives every new file would let in whom the old
// report kept out. False when one could not be read, copied or taken away;
// `*no_room` then says whether that was a shortage rather than the file:
// no room on the disk (or in the user's quota) for one, which the file
// system it already stands on gives the old file, or no descriptor left to
// read them with; `*changed`, whether the name no longer leads to the old
// file.
bool copy_attributes(const Reached& reached, int directory, const char* name,
                     int descriptor, int* no_room, bool* changed) {
  const OldAttributes old_file(reached, directory, name);
  *changed = old_file.changed();
  *no_room = old_file.shortage();
  if (!old_file.known()) return false;
  char names[4096];
  ssize_t listed = old_file.list(names, sizeof names);
  if (listed < 0) {
    if (errno != ENOTSUP) return false;
    listed = 0;
  }
  const ValuesLocked locked;
  for (ssize_t at = 0; at < listed;
       at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const char* attribute = names + at;
    const ssize_t size =
        old_file.get(attribute, g_old_value, sizeof g_old_value);
    if (size < 0) return false;
    const ssize_t has =
        ::fgetxattr(descriptor, attribute, g_new_value, sizeof g_new_value);
    if (has == size && std::memcmp(g_new_value, g_old_value, size) == 0) {
      continue;
    }
    if (::fsetxattr(descriptor, attribute, g_old_value, size, 0) != 0) {
      if (errno == ENOSPC || errno == EDQUOT) *no_room = errno;
      return false;
    }
  }
  // The new file's names, in the room of a value.
  const ssize_t given =
      ::flistxattr(descriptor, g_new_value, sizeof g_new_value);
  if (given < 0) return errno == ENOTSUP;
  for (ssize_t at = 0; at < given;
       at += static_cast<ssize_t>(std::strlen(g_new_value + at)) + 1) {
    const char* attribute = g_new_value + at;
    if (!is_listed(names, listed, attribute) &&
        ::fremovexattr(descriptor, attribute) != 0) {
      return false;
    }
  }
  return true;
}

// Whether the old file's extended attributes can be read, as
// copy_attributes reads them.
bool attributes_readable(const Reached& reached, int directory,
                         const char* name) {
  const OldAttributes old_file(reached, directory, name);
  char names[4096];
  return old_file.known() &&
         (old_file.list(names, sizeof names) >= 0 || errno == ENOTSUP);
}

// The hidden name of a temporary file for `name`: ".<name>.fylox-XXXXXX",
// six random letters or digits after a mark that no sysop's own copy
// (".DIR1.backup", ".DIR1G.orig01") carries, so that the cleanup of stale
// ones never takes a file of theirs.
constexpr char kTemporaryLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kTemporaryMark[] = ".fylox-";
constexpr size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr size_t kTemporaryTail = 6;
// The most of a name its temporary's holds: a longer one (a link may name
// any file) is cut to its start there, so that it is still replaced whole.
constexpr size_t kLongestNameInTemporary =
    NAME_MAX - 1 - kTemporaryMarkLength - kTemporaryTail;

// Whether a temporary file whose name holds `report` of `length` bytes is
// one of the file `name` (`name_length` bytes): its whole name, or the
// start of one too long for the temporary's.
bool temporary_is_of(const char* report, size_t length, const char* name,
                     size_t name_length) {
  return (length == name_length ||
          (length == kLongestNameInTemporary && name_length > length)) &&
         std::memcmp(report, name, length) == 0;
}

// The report's name in a temporary file's `name` of `length` bytes, and its
// length in `*report`; false when `name` is not of a temporary's form.
bool temporary_of(const char* name, size_t length, size_t* report) {
  if (length < 2 + kTemporaryMarkLength + kTemporaryTail || name[0] != '.') {
    return false;
  }
  const size_t mark = length - kTemporaryTail - kTemporaryMarkLength;
  if (std::memcmp(name + mark, kTemporaryMark, kTemporaryMarkLength) != 0 ||
      std::strspn(name + length - kTemporaryTail, kTemporaryLetters) !=
          kTemporaryTail) {
    return false;
  }
  *report = mark - 1;
  return *report > 0;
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
  const time_t day_ago = ::time(nullptr) - 24 * 60 * 60;
  const size_t only_length = only != nullptr ? std::strlen(only) : 0;
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    size_t report = 0;
    if (!temporary_of(name, std::strlen(name), &report)) continue;
    const bool ours = only != nullptr
                          ? temporary_is_of(name + 1, report, only, only_length)
                          : is_ours(name + 1, report);
    struct stat info {};
    if (ours && ::fstatat(listed, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        info.st_uid == ::geteuid() && info.st_mtime < day_ago) {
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
  const InterruptStepScope step;
  if (!step.begun()) {
    errno = EINTR;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTemporaryTail];
    if (::getentropy(random, sizeof random) != 0) return -1;
    char tail[kTemporaryTail + 1];
    for (size_t i = 0; i < kTemporaryTail; ++i) {
      tail[i] = kTemporaryLetters[random[i] % (sizeof kTemporaryLetters - 1)];
    }
    tail[kTemporaryTail] = '\0';
    const size_t length = std::strlen(file->target_path);
    std::snprintf(file->temporary_path, sizeof file->temporary_path,
                  ".%.*s%s%s",
                  static_cast<int>(length < kLongestNameInTemporary
                                       ? length
                                       : kLongestNameInTemporary),
                  file->target_path, kTemporaryMark, tail);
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

// Whether `size` bytes are more than the process may write to a file: a
// write past the limit would end the program by a signal, or cut the
// content short, so none is begun.
bool beyond_size_limit(size_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
         limit.rlim_cur != RLIM_INFINITY &&
         static_cast<uint64_t>(size) > static_cast<uint64_t>(limit.rlim_cur);
}

bool fail(Replacement* file, int error) {
  file->error = error;
  file->failed = true;
  return false;
}

// Writes all of `size` bytes at `offset`; false with errno set when they
// could not all be written.
bool write_all_at(int descriptor, const char* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(descriptor, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Room for the whole new content of a file rewritten in place, claimed
// before a byte of the old content is touched. Where the file system has no
// call to claim it (the C library then reads and writes each block, which a
// file open for writing only does not allow), the new content's part beyond
// the old end is written first, the old content untouched. False, with the
// old file as it was, when there is no room.
bool claim_room(Replacement* file, off_t old_size) {
  const off_t size = static_cast<off_t>(file->size);
  if (size <= old_size) return true;
  const int error = ::posix_fallocate(file->handle, 0, size);
  if (error == 0) return true;
  if (error == EOPNOTSUPP || error == EINVAL || error == EBADF) {
    if (write_all_at(file->handle, file->content + old_size,
                     file->size - static_cast<size_t>(old_size), old_size)) {
      return true;
    }
    file->error = errno;
  } else {
    file->error = error;
  }
  // Whatever was claimed goes again; should that fail too, the old content
  // is still whole, only followed by room.
  if (::ftruncate(file->handle, old_size) != 0) {
  }
  file->failed = true;
  return false;
}

// Rewrites the file in place with its content: the room claimed, the
// content written over the old, and the old tail cut off, all one step
// that a request to end the program waits for, since cut between, the file
// would be neither the old report nor the new.
//
// The lock is taken first and held until the descriptor is closed after
// the flush, so that two runs rewriting the same report never mix their
// content. It is taken here rather than at the open: two reports of one
// run may be one file (hard links of two conferences' reports), and the
// second, opened while the first waits for its commit, would otherwise
// wait for this run's own lock and be refused as held by another program
// whenever the commit came more than the wait later. Taken at the commit,
// the wait is only for another commit, which holds it for a moment.
bool rewrite_in_place(Replacement* file) {
  if (!lock_in_place(file, file->handle)) {
    file->refused = file->refusal != nullptr;
    file->failed = true;
    return false;
  }
  const InterruptStepScope step;
  if (!step.begun()) return fail(file, EINTR);
  struct stat info {};
  if (::fstat(file->handle, &info) != 0) return fail(file, errno);
  if (!claim_room(file, info.st_size)) return false;
  if (!write_all_at(file->handle, file->content, file->size, 0) ||
      ::ftruncate(file->handle, static_cast<off_t>(file->size)) != 0) {
    return fail(file, errno);
  }
  return true;
}

}  // namespace

namespace {

// What replacement_open decides before it creates anything, and
// replacement_plan alike: what the walk reached, and what that allows.
enum class Step { kRefuse, kInPlace, kCreate };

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
  for (size_t i = 0; i < kept_count; ++i) {
    if (kept[i].identity.device == file->replaced.device &&
        kept[i].identity.number == file->replaced.number) {
      file->refusal = kept[i].refusal;
      *reason = ReplacementReason::kKept;
    }
  }
  if (*reason == ReplacementReason::kKept) {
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

}  // namespace

namespace {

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

// How many times an open begins again when the old file was replaced
// while it looked at it: by another run putting its own new report there,
// which takes a moment, so a few tries see it settled.
constexpr int kMostOpenTries = 4;

}  // namespace

bool replacement_open(FileReplacement* storage, const char* path,
                      const KeptFile* kept, size_t kept_count) {
  for (int attempt = 1;; ++attempt) {
    if (open_once(storage, path, kept, kept_count)) return true;
    if (!record_of(storage)->changed || attempt == kMostOpenTries) {
      return false;
    }
  }
}

void replacement_plan(ReplacementPlan* plan, const char* path,
                      const KeptFile* kept, size_t kept_count) {
  *plan = ReplacementPlan{};
  static_assert(sizeof plan->directory == kPathCapacity, "walk's room");
  // The running user, by name where the system knows one.
  char entries[1024];
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, entries, sizeof entries, &found) == 0 &&
      found != nullptr) {
    std::snprintf(plan->user, sizeof plan->user, "%s", found->pw_name);
  } else {
    std::snprintf(plan->user, sizeof plan->user, "%u",
                  static_cast<unsigned>(::geteuid()));
  }
  Replacement file{};
  Reached reached;
  const Step step = decide(&file, path, kept, kept_count, &reached,
                           &plan->reason, plan->directory);
  // Named for a person, who does not know which directory is ".".
  char absolute[PATH_MAX];
  if (plan->directory[0] != '/' &&
      ::realpath(plan->directory, absolute) != nullptr) {
    std::snprintf(plan->directory, sizeof plan->directory, "%s", absolute);
  }
  plan->refusal = file.refusal;
  plan->error = file.error;
  plan->replaces = file.replaces;
  plan->replaced = file.replaced;
  if (step == Step::kRefuse) {
    plan->outcome = ReplacementOutcome::kRefused;
    return;
  }
  const ReachedClosed closing(&reached);
  const int directory = static_cast<int>(file.directory);
  plan->outcome = ReplacementOutcome::kInPlace;
  if (step == Step::kCreate) {
    // What replacement_open would try: a temporary file in the directory,
    // and the old file's attributes read. A directory removed meanwhile
    // (the shell's current one, say) passes the access check but takes no
    // new file: the run's creation would fail with "no such file".
    struct stat place {};
    if (::fstat(directory, &place) == 0 && place.st_nlink == 0) {
      plan->outcome = ReplacementOutcome::kRefused;
      plan->reason = ReplacementReason::kFileError;
      plan->error = ENOENT;
    } else if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      plan->reason = ReplacementReason::kDirectoryNotWritable;
      plan->error = errno;
      if (!reached.exists) plan->outcome = ReplacementOutcome::kRefused;
    } else if (reached.exists &&
               !attributes_readable(reached, directory, file.target_path)) {
      plan->reason = ReplacementReason::kAttributesUnknown;
    } else {
      plan->outcome = ReplacementOutcome::kReplaced;
    }
  }
  close_directory(&file);
}

bool replacement_write(FileReplacement* storage, const void* data,
                       size_t size) {
  Replacement* file = record_of(storage);
  if (!file->open || file->failed) return false;
  if (file->written) return fail(file, EINVAL);  // the content comes once
  file->written = true;
  if (interrupt_arrived()) return fail(file, EINTR);
  if (beyond_size_limit(size)) return fail(file, EFBIG);
  if (file->in_place) {
    file->content = static_cast<const char*>(data);
    file->size = size;
    return true;
  }
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const int planned =
        FYLOX_NAMED_FILE_FAULT(file->target_path, FileOperation::kWrite);
    const ssize_t n = planned != 0 ? -1 : ::write(file->handle, at, size);
    if (planned != 0) errno = planned;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(file, n < 0 ? errno : ENOSPC);
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool replacement_commit(FileReplacement* storage) {
  Replacement* file = record_of(storage);
  if (!file->open) return give_up(file);
  const int descriptor = file->handle;
  if (file->in_place) {
    // The lock goes with the descriptor.
    file->open = false;
    const bool written = !file->failed && rewrite_in_place(file) &&
                         (::fdatasync(descriptor) == 0 || fail(file, errno));
    if (::close(descriptor) != 0 && errno != EINTR && written) {
      file->error = errno;
      close_directory(file);
      return false;
    }
    close_directory(file);
    return written;
  }
  // The content reaches the disk before the name does, so that a crash
  // leaves the old report or the whole new one, never an empty file. The
  // data and its size are what matter; other metadata may follow later.
  if (file->failed || (!file->synced && ::fdatasync(descriptor) != 0)) {
    if (!file->failed) file->error = errno;
    discard(file);
    return give_up(file);
  }
  const InterruptStepScope step;
  if (!step.begun()) {
    leave_to_handler(file);
    file->error = EINTR;
    return false;
  }
  file->open = false;
  const int directory = file->directory;
  // An interrupted close has still released the descriptor, and the data is
  // already on disk.
  if ((::close(descriptor) != 0 && errno != EINTR) ||
      ::renameat(directory, file->temporary_path, directory,
                 file->target_path) != 0) {
    file->error = errno;
    ::unlinkat(directory, file->temporary_path, 0);
    clear_unfinished(file);
    return give_up(file);
  }
  clear_unfinished(file);
  close_directory(file);
  return true;
}

int replacement_commit_in_order(FileReplacement* const* files, int count) {
  // Every new file's writing begun first, so that the first flush's journal
  // commit takes them all and the next finds its file on the disk already:
  // one wait for the disk, not one each.
  for (int i = 0; i < count; ++i) {
    const Replacement* file = record_of(files[i]);
    if (!file->open || file->failed || file->in_place) continue;
    ::sync_file_range(file->handle, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (int i = 0; i < count; ++i) {
    Replacement* file = record_of(files[i]);
    if (!file->open || file->failed || file->in_place) continue;
    if (::fdatasync(file->handle) == 0) {
      file->synced = true;
    } else {
      fail(file, errno);
    }
  }
  return replacement_commit_each(files, count);
}

void replacement_abandon(FileReplacement* storage) {
  Replacement* file = record_of(storage);
  if (file->open && file->in_place) {
    ::close(file->handle);
    file->open = false;
  } else if (file->open) {
    discard(file);
  }
  close_directory(file);
}

ReplacementResult replacement_result(const FileReplacement* storage) {
  return replacement_result_of(
      *std::launder(reinterpret_cast<const Replacement*>(storage->state)));
}

void replacement_remove_stale(const char* directory,
                              bool (*is_ours)(const char* name,
                                              size_t length)) {
  const int at = ::open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return;
  remove_stale_in(at, nullptr, is_ours);
  ::close(at);
}

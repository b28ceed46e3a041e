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
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/testing/file_faults.h"

namespace {

// The temporary files being written, for a signal handler to remove: the
// one piece of the reports' state that outlives the stage writing them.
// Several are open at once while the board-wide run has the disk flush
// them together.
struct Unfinished {
  int directory;
  char name[NAME_MAX + 1];
  // Set by the thread that opens the file, cleared by the one that puts it
  // in place, read by a signal handler on any thread.
  std::atomic<int> registered;
};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may read it");
constexpr int kMostUnfinished = 160;
Unfinished g_unfinished[kMostUnfinished];

// Registers the temporary file `name` in `directory`; its slot, or -1 when
// all are taken. Called with the signals held.
int set_unfinished(int directory, const char* name) {
  for (int slot = 0; slot < kMostUnfinished; ++slot) {
    Unfinished& entry = g_unfinished[slot];
    if (entry.registered.load(std::memory_order_acquire) != 0) continue;
    entry.directory = directory;
    const size_t length = std::strlen(name);  // a name, so within NAME_MAX
    std::memcpy(entry.name, name, length + 1);
    entry.registered.store(1, std::memory_order_release);
    return slot;
  }
  return -1;
}

void clear_unfinished(FileReplacement* file) {
  if (file->unfinished >= 0) {
    g_unfinished[file->unfinished].registered.store(0,
                                                    std::memory_order_release);
  }
  file->unfinished = -1;
}

// Threads amid a change to the registered files, and whether a signal
// handler is removing them: the handler runs on whichever thread the
// signal reaches, so holding the signals back on one thread alone would
// not keep it from removing the files while another creates one.
std::atomic<int> g_changing{0};
std::atomic<int> g_interrupted{0};

// Holds back the signals that end the program while a temporary file comes
// into being or goes away, so that it exists exactly while it is
// registered for removal; a signal held back arrives at the end. A handler
// on another thread waits until the change is done; once one has begun,
// `may_begin` is false and no file may be created.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      sigaddset(&held, signal_number);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    g_changing.fetch_add(1);
  }
  ~SignalsHeld() {
    g_changing.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  static bool may_begin() { return g_interrupted.load() == 0; }

 private:
  sigset_t previous_;
};

// A link is followed when it is ours. One of someone else's is followed
// only where the system's protected-link rule would follow it (in a
// directory that is both sticky and world-writable, only a link of the
// directory's owner), and only to a file of the link's own owner: otherwise
// whoever may make a link where a report is written (a shared /tmp, a
// display directory another user owns) could point a job run by the
// superuser at any file and have it overwritten. `link` describes the link
// `name` in `directory`.
bool may_follow(int directory, const char* name, const struct stat& link,
                FileReplacement* file) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat holder {};
  struct stat target {};
  if (::fstat(directory, &holder) != 0) {
    file->error = errno;
    return false;
  }
  const bool shared = (holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH);
  if ((shared && link.st_uid != holder.st_uid) ||
      (::fstatat(directory, name, &target, 0) == 0 &&
       target.st_uid != link.st_uid)) {
    file->refusal = "symbolic link not followed";
    return false;
  }
  return true;
}

// Walks `path` one name at a time, each directory opened relative to the
// one before and no link followed by the system, so that every link met on
// the way (a directory's as much as the report's own) is followed only under
// may_follow, and a path longer than the system takes whole still works. On
// success `file->directory` is the directory that holds the target and
// `file->target_path` the target's name there. A name that does not exist
// is fine as the last one (the report is new), unless a link named it.
bool walk(FileReplacement* file, const char* path) {
  char pending[kPathCapacity];  // what is left of the path
  if (std::snprintf(pending, sizeof pending, "%s", path) >=
      static_cast<int>(sizeof pending)) {
    return false;
  }
  int directory =
      ::open(pending[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  bool named_by_link = false;
  size_t at = 0;
  for (int links = 0; directory >= 0;) {
    while (pending[at] == '/') ++at;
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

    struct stat info {};
    if (::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      file->error = errno;
      if (errno != ENOENT || !last || named_by_link) break;
      file->error = 0;
      info.st_mode = S_IFREG;  // to be created
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > 40) {
        file->error = ELOOP;
        break;
      }
      if (!may_follow(directory, name, info, file)) break;
      char target[kPathCapacity];
      const ssize_t n = ::readlinkat(directory, name, target, sizeof target);
      if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) {
        file->error = n < 0 ? errno : ENAMETOOLONG;
        break;
      }
      target[n] = '\0';
      // The link's text takes its name's place in what is left to walk.
      char next[kPathCapacity];
      if (std::snprintf(next, sizeof next, "%s%s%s", target, last ? "" : "/",
                        pending + rest) >= static_cast<int>(sizeof next)) {
        file->error = ENAMETOOLONG;
        break;
      }
      std::memcpy(pending, next, sizeof pending);
      at = 0;
      if (last) named_by_link = true;
      if (target[0] == '/') {
        ::close(directory);
        directory = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
      continue;
    }
    if (last) {
      file->directory = directory;
      std::memcpy(file->target_path, name, length + 1);
      return true;
    }
    const int inner = ::openat(directory, name,
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) file->error = errno;
    ::close(directory);
    directory = inner;
    at = rest;
  }
  if (directory >= 0) ::close(directory);
  if (file->error == 0 && file->refusal == nullptr) file->error = ENOENT;
  return false;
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

// The permission bits a new file gets from the process's umask.
mode_t default_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void close_directory(FileReplacement* file) {
  if (file->directory >= 0) ::close(static_cast<int>(file->directory));
  file->directory = -1;
}

// Ends a replacement that did not come to be: nothing of it stays.
bool give_up(FileReplacement* file) {
  close_directory(file);
  return false;
}

void discard(FileReplacement* file) {
  const SignalsHeld held;
  if (file->open) ::close(static_cast<int>(file->handle));
  ::unlinkat(static_cast<int>(file->directory), file->temporary_path, 0);
  clear_unfinished(file);
  file->open = false;
}

// Opens the existing regular file `info` describes for rewriting. Opened
// without following a link and without waiting on a FIFO, then checked to
// be that same file, so that nothing swapped in meanwhile is written. It is
// locked for as long as it is open, so that two runs rewriting the same
// report one after the other never mix their content.
bool open_in_place(FileReplacement* file, const struct stat& info) {
  const int descriptor =
      ::openat(static_cast<int>(file->directory), file->target_path,
               O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    file->error = errno;
    return give_up(file);
  }
  struct stat opened {};
  int locked;
  do {
    locked = ::flock(descriptor, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 || ::fstat(descriptor, &opened) != 0 ||
      !S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev ||
      opened.st_ino != info.st_ino || ::fcntl(descriptor, F_SETFL, 0) != 0) {
    file->error = locked != 0 ? errno : kFileNotRegular;
    ::close(descriptor);
    return give_up(file);
  }
  file->open = true;
  file->in_place = true;
  file->handle = descriptor;
  file->error = 0;  // whatever made the new file impossible
  return true;
}

// Gives the new file `descriptor` every extended attribute of the old one
// (`name` in `directory`): its access control list among them, which the
// system keeps as one. An attribute the new file already has with the same
// value (a security label given to every new file) needs no copy. False when
// one could not be copied.
bool copy_attributes(int directory, const char* name, int descriptor) {
  // The attributes are read through the old file's entry in /proc: a
  // descriptor that opens no content cannot be asked for them directly, and
  // one that does would need a right to read that writing does not.
  const int old_file =
      ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (old_file < 0) return false;
  char source[64];
  std::snprintf(source, sizeof source, "/proc/self/fd/%d", old_file);
  char names[4096];
  const ssize_t listed = ::listxattr(source, names, sizeof names);
  bool copied = listed >= 0 || errno == ENOTSUP;
  for (ssize_t at = 0; copied && at < listed;
       at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const char* attribute = names + at;
    char value[XATTR_SIZE_MAX];
    char present[XATTR_SIZE_MAX];
    const ssize_t size = ::getxattr(source, attribute, value, sizeof value);
    if (size < 0) {
      copied = false;
      break;
    }
    const ssize_t has =
        ::fgetxattr(descriptor, attribute, present, sizeof present);
    if (has == size && std::memcmp(present, value, size) == 0) continue;
    copied = ::fsetxattr(descriptor, attribute, value, size, 0) == 0;
  }
  ::close(old_file);
  return copied;
}

// The hidden name of a temporary file for `name`: its pattern is what
// replacement_remove_stale recognises.
constexpr char kTemporaryLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTemporaryTail = 6;

// Creates the temporary file beside the target, exclusively, so that it
// never writes through a link or into a file someone else made.
int create_temporary(FileReplacement* file) {
  const SignalsHeld held;
  if (!SignalsHeld::may_begin()) {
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
    if (std::snprintf(file->temporary_path, sizeof file->temporary_path,
                      ".%s.%s", file->target_path,
                      tail) > static_cast<int>(NAME_MAX)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int descriptor = ::openat(
        static_cast<int>(file->directory), file->temporary_path,
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
      file->unfinished = set_unfinished(static_cast<int>(file->directory),
                                        file->temporary_path);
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

}  // namespace

bool replacement_open(FileReplacement* file, const char* path,
                      const FileIdentity* kept, size_t kept_count) {
  *file = FileReplacement{};
  file->directory = -1;
  file->unfinished = -1;
  if (!walk(file, path)) return false;
  const int directory = static_cast<int>(file->directory);

  mode_t mode = default_mode();
  struct stat info {};
  const bool exists =
      ::fstatat(directory, file->target_path, &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    for (size_t i = 0; i < kept_count; ++i) {
      if (kept[i].device == static_cast<uint64_t>(info.st_dev) &&
          kept[i].number == static_cast<uint64_t>(info.st_ino)) {
        file->refusal = "is an input file";
        return give_up(file);
      }
    }
    if (!S_ISREG(info.st_mode)) {
      file->error = S_ISDIR(info.st_mode) ? kFileIsDirectory : kFileNotRegular;
      return give_up(file);
    }
    if ((info.st_mode & 0222) == 0) {
      file->error = EACCES;
      return give_up(file);
    }
    if (::faccessat(directory, file->target_path, W_OK, AT_EACCESS) != 0) {
      file->error = errno;
      return give_up(file);
    }
    if (info.st_nlink > 1 || !may_give_ownership(info)) {
      return open_in_place(file, info);
    }
    mode = info.st_mode & 0777;
  } else if (errno != ENOENT) {
    file->error = errno;
    return give_up(file);
  }

  // A report we may write in a directory we may not: rewritten in place, as
  // any other program writing to it would.
  const int descriptor = create_temporary(file);
  if (descriptor < 0) {
    file->error = errno;
    return exists ? open_in_place(file, info) : give_up(file);
  }
  file->open = true;
  file->handle = descriptor;
  if (!exists) {
    if (::fchmod(descriptor, mode) == 0) return true;
    file->error = errno;
    discard(file);
    return give_up(file);
  }
  // The owner first: changing it clears bits that the mode then sets again.
  // What the new file got is what counts: a directory with the setgid bit
  // hands its own group to every file made in it.
  struct stat created {};
  const bool owned =
      ::fstat(descriptor, &created) == 0 &&
      ((created.st_uid == info.st_uid && created.st_gid == info.st_gid) ||
       ::fchown(descriptor, info.st_uid, info.st_gid) == 0);
  if (owned && ::fchmod(descriptor, mode) == 0 &&
      copy_attributes(directory, file->target_path, descriptor)) {
    return true;
  }
  // What the old file had that a new one cannot be given is kept by
  // rewriting the old one.
  discard(file);
  return open_in_place(file, info);
}

bool replacement_reserve(FileReplacement* file, int64_t size) {
  if (!file->open || file->failed) return false;
  if (!file->in_place || size <= 0) return true;
  const int error = ::posix_fallocate(static_cast<int>(file->handle), 0,
                                      static_cast<off_t>(size));
  if (error == 0) return true;
  file->error = error;
  file->failed = true;
  return false;
}

void replacement_abandon(FileReplacement* file) {
  if (file->open && file->in_place) {
    ::close(static_cast<int>(file->handle));
    file->open = false;
  } else if (file->open) {
    discard(file);
  }
  close_directory(file);
}

bool replacement_sync(FileReplacement* file) {
  if (!file->open || file->failed || file->in_place) return false;
  if (::fdatasync(static_cast<int>(file->handle)) != 0) {
    file->error = errno;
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
    const int planned =
        FYLOX_NAMED_FILE_FAULT(file->target_path, FileOperation::kWrite);
    const ssize_t n =
        planned != 0 ? -1 : ::write(static_cast<int>(file->handle), at, size);
    if (planned != 0) errno = planned;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file->error = n < 0 ? errno : ENOSPC;
      file->failed = true;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
    file->written += n;
  }
  return true;
}

bool replacement_commit(FileReplacement* file) {
  if (!file->open) return give_up(file);
  const int descriptor = static_cast<int>(file->handle);
  if (file->in_place) {
    // The old file's tail beyond the new content goes; the lock goes with
    // the descriptor.
    file->open = false;
    const bool written = !file->failed &&
                         ::ftruncate(descriptor, file->written) == 0 &&
                         ::fdatasync(descriptor) == 0;
    if (!written && !file->failed) file->error = errno;
    const bool closed = ::close(descriptor) == 0 || errno == EINTR;
    if (!closed && written) file->error = errno;
    close_directory(file);
    return written && closed;
  }
  // The content reaches the disk before the name does, so that a crash
  // leaves the old report or the whole new one, never an empty file. The
  // data and its size are what matter; other metadata may follow later.
  if (file->failed || (!file->synced && ::fdatasync(descriptor) != 0)) {
    if (!file->failed) file->error = errno;
    discard(file);
    return give_up(file);
  }
  file->open = false;
  const SignalsHeld held;
  const int directory = static_cast<int>(file->directory);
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

void replacement_remove_stale(const char* directory,
                              bool (*is_ours)(const char* name,
                                              size_t length)) {
  DIR* listing = ::opendir(directory);
  if (listing == nullptr) return;
  const int at = ::dirfd(listing);
  const time_t day_ago = ::time(nullptr) - 24 * 60 * 60;
  while (const dirent* entry = ::readdir(listing)) {
    // ".<name>.XXXXXX"
    const char* name = entry->d_name;
    const size_t length = std::strlen(name);
    if (length < kTemporaryTail + 3 || name[0] != '.' ||
        name[length - kTemporaryTail - 1] != '.' ||
        std::strspn(name + length - kTemporaryTail, kTemporaryLetters) !=
            kTemporaryTail ||
        !is_ours(name + 1, length - kTemporaryTail - 2)) {
      continue;
    }
    struct stat info {};
    if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_mtime < day_ago) {
      ::unlinkat(at, name, 0);
    }
  }
  ::closedir(listing);
}

void replacement_on_interrupt() {
  g_interrupted.store(1);
  while (g_changing.load() != 0) {
  }
  for (const Unfinished& entry : g_unfinished) {
    if (entry.registered.load(std::memory_order_acquire) != 0)
      ::unlinkat(entry.directory, entry.name, 0);
  }
}

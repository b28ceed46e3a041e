// The walk of a report's path, one name at a time, judging each link met.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/linux/file_replacement-linux.h"

namespace replacing {
namespace {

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
      file->refusal = kLinkNotFollowedRefusal;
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
      file->refusal = kLinkNotFollowedRefusal;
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

}  // namespace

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
//
// With `linked_new` kCreated, a last name that does not exist is fine even
// where a link named it, as long as every link of another user's on the
// way led to that user's own directory: the file the caller then makes is
// its own (the log, through a link of one's own to where it is kept).
bool walk(Replacement* file, const char* path, Reached* reached, char* where,
          LinkedNew linked_new) {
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
      if (errno != ENOENT || !last ||
          (named_by_link &&
           (linked_new != LinkedNew::kCreated || pledge_count > 0))) {
        break;
      }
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

}  // namespace replacing

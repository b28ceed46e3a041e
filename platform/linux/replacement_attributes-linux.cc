// The old file's extended attributes (its access control list among them),
// read and given to the new file.

#include <errno.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/linux/file_replacement-linux.h"

namespace replacing {
namespace {

// Room for one attribute's value, the old file's and the new one's: off the
// stack, which a small limit (or a thread's) may not hold, and shared under
// a lock, as reports may be opened on two threads at once.
char g_old_value[XATTR_SIZE_MAX];
char g_new_value[XATTR_SIZE_MAX];
std::mutex g_values_lock;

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

}  // namespace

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
  const std::lock_guard<std::mutex> locked(g_values_lock);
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

}  // namespace replacing

// Replacing a report on POSIX systems.
//
// The usual way is a temporary file beside the report, renamed over it once
// complete. A rename gives the name a new inode, so the new file gets the old
// one's owner, group and permission bits first; where that cannot work (the
// old file has other names, or we may not give its owner or group away), the
// old file is rewritten in place, which keeps all of that by itself.
//
// Here are the entry points; each part of the work is a file of its own,
// listed in file_replacement-linux.h.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/file_replacement.h"
#include "platform/interrupt.h"
#include "platform/linux/file_replacement-linux.h"
#include "platform/system_replacement.h"
#include "platform/testing/file_faults.h"

using namespace replacing;

const int kSystemInvalidCall = EINVAL;
const int kSystemInterrupted = EINTR;
const int kSystemFileTooLarge = EFBIG;
const int kSystemReadFault = kFileInputOutputError;

bool system_beyond_size_limit(uint64_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
         limit.rlim_cur != RLIM_INFINITY &&
         size > static_cast<uint64_t>(limit.rlim_cur);
}

namespace {

// How many times an open begins again when the old file was replaced
// while it looked at it: by another run putting its own new report there,
// which takes a moment, so a few tries see it settled. Its words say the
// count.
constexpr int kMostOpenTries = 4;

}  // namespace

bool replacement_open(FileReplacement* storage, const char* path,
                      const KeptFile* kept, size_t kept_count,
                      SameContent same) {
  for (int attempt = 1;; ++attempt) {
    if (open_once(storage, path, kept, kept_count, same)) return true;
    Replacement* file = record_of(storage);
    if (!file->changed) return false;
    if (attempt == kMostOpenTries) {
      // No call failed: the name led to another file each time. What the
      // last try noted (that the new file is not the one reached) is no
      // reason to give the user.
      file->refusal = kReplacedAtEveryTryRefusal;
      file->error = 0;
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
  // A rewrite in place waits about two seconds for another program's lock,
  // then is refused: a lock held now is most likely held then.
  if (plan->outcome == ReplacementOutcome::kInPlace &&
      held_by_another(directory, file.target_path)) {
    plan->outcome = ReplacementOutcome::kRefused;
    plan->reason = ReplacementReason::kFileError;
    plan->refusal = kHeldByAnotherRefusal;
  }
  close_directory(&file);
}

namespace {

// Writes `size` bytes of `at` to `descriptor`, after what it holds: the new
// file, or the spool of one rewritten in place.
bool write_all(Replacement* file, int descriptor, const char* at, size_t size) {
  while (size > 0) {
    const int planned =
        FYLOX_NAMED_FILE_FAULT(file->target_path, FileOperation::kWrite);
    const ssize_t n = planned != 0 ? -1 : ::write(descriptor, at, size);
    if (planned != 0) errno = planned;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(file, n < 0 ? errno : ENOSPC);
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool system_write_new(ReplacementState* state, const char* at, size_t size) {
  Replacement* file = static_cast<Replacement*>(state);
  return write_all(file, file->handle, at, size);
}

namespace {

// Content handed over in parts for a file rewritten in place waits in an
// unnamed file until the commit, which maps it as the content to write:
// the rewrite takes its content whole, and the board's files are too long
// to hold. It is made in the file's own directory where that may be
// written, on the same disk; otherwise in the system's directory for
// temporary files. Unnamed, nothing of it outlives the program.
int open_spool(const Replacement& file) {
  const int spool =
      ::openat(file.directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spool >= 0) return spool;
  const char* directory = ::getenv("TMPDIR");
  if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
  return ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

// A part of the content after those before it: to the new file, or to the
// spool of a file rewritten in place, made at its first part.
bool system_append_part(ReplacementState* state, const char* at, size_t size) {
  Replacement* file = static_cast<Replacement*>(state);
  if (!file->in_place) return system_write_new(file, at, size);
  if (file->spool < 0) {
    file->spool = open_spool(*file);
    if (file->spool < 0) return fail(file, errno);
  }
  return write_all(file, file->spool, at, size);
}

namespace {

// The spool's content as the content to write, mapped; false when it
// cannot be.
bool map_spool(Replacement* file) {
  if (file->spool < 0) return true;
  if (file->size == 0) {
    file->content = "";
    return true;
  }
  void* mapped =
      ::mmap(nullptr, file->size, PROT_READ, MAP_SHARED, file->spool, 0);
  if (mapped == MAP_FAILED) return fail(file, errno);
  file->content = static_cast<const char*>(mapped);
  file->mapped = true;
  return true;
}

void close_spool(Replacement* file) {
  if (file->mapped) ::munmap(const_cast<char*>(file->content), file->size);
  file->mapped = false;
  if (file->spool >= 0) ::close(file->spool);
  file->spool = -1;
}

}  // namespace

// Whether the old file, compared so far, is `size` bytes long, and its
// name still leads to it: another run that put its own file there
// meanwhile has it replaced.
bool system_old_file_stands(const ReplacementState& state, uint64_t size) {
  const auto& file = static_cast<const Replacement&>(state);
  struct stat info {};
  struct stat named {};
  return ::fstat(static_cast<int>(file.reading), &info) == 0 &&
         static_cast<uint64_t>(info.st_size) == size &&
         ::fstatat(file.directory, file.target_path, &named,
                   AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == info.st_dev && named.st_ino == info.st_ino;
}

// Ends the comparing but for the old file, which stays open: the
// directory goes, as the open again walks the name anew.
intptr_t system_stop_comparing_but_old_file(ReplacementState* state) {
  Replacement* file = static_cast<Replacement*>(state);
  const intptr_t old = file->reading;
  file->comparing = false;
  file->reading = -1;
  file->open = false;
  close_directory(file);
  return old;
}

OldFileStamp replacing::stamp_of(const struct stat& info) {
  const auto nanoseconds = [](const timespec& at) {
    return static_cast<uint64_t>(at.tv_sec) * 1000000000u +
           static_cast<uint64_t>(at.tv_nsec);
  };
  return OldFileStamp{nanoseconds(info.st_ctim), nanoseconds(info.st_mtim),
                      static_cast<uint64_t>(info.st_size),
                      static_cast<uint64_t>(info.st_nlink)};
}

bool system_old_file_stamp(intptr_t handle, OldFileStamp* stamp) {
  struct stat info {};
  if (::fstat(static_cast<int>(handle), &info) != 0) return false;
  *stamp = stamp_of(info);
  return true;
}

ReplacementState* system_replacement_state(FileReplacement* storage) {
  return record_of(storage);
}

bool replacement_commit(FileReplacement* storage) {
  bool committed = false;
  if (replacement_commit_compared(storage, &committed)) return committed;
  Replacement* file = record_of(storage);
  if (!file->open) return give_up(file);
  const int descriptor = file->handle;
  if (file->in_place) {
    // The lock goes with the descriptor.
    file->open = false;
    // The whole new content written, a flush or close that fails says only
    // that it may not have reached the disk: the old is gone.
    const bool rewritten =
        !file->failed && map_spool(file) && rewrite_in_place(file);
    close_spool(file);
    bool written = rewritten && ::fdatasync(descriptor) == 0;
    if (rewritten && !written) fail(file, errno);
    if (::close(descriptor) != 0 && errno != EINTR && written) {
      written = fail(file, errno);
    }
    file->unflushed = rewritten && !written;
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
  const InterruptStepScope step(file->target_path);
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
    if (!file->open || file->failed || file->in_place || file->comparing) {
      continue;
    }
    ::sync_file_range(file->handle, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (int i = 0; i < count; ++i) {
    Replacement* file = record_of(files[i]);
    if (!file->open || file->failed || file->in_place || file->comparing) {
      continue;
    }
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
  close_spool(file);
  if (file->comparing) {
    replacement_stop_comparing(file);
  } else if (file->open && file->in_place) {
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

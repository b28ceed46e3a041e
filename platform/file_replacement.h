#ifndef FYLOX_PLATFORM_FILE_REPLACEMENT_H_
#define FYLOX_PLATFORM_FILE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

/// Writing a file that others may read at any moment. The new content goes
/// to a temporary file created beside the old one, and takes the old one's
/// place in a single step only once all of it was written, flushed and
/// closed. A reader therefore sees either the old file or the whole new one,
/// and a failure leaves the old file as it was.
///
/// Where a new file could not be the same file to everyone who knows the
/// old one, the old file is rewritten in place instead, as a plain write
/// would: on every system that is the old file's own content overwritten at
/// the commit, with room for the new content claimed first (a full disk or
/// a file-size limit leaves it whole and says so), a request to end the
/// program waiting until the old tail is cut off, and, where the system
/// locks files, a lock held meanwhile that another program's lock is waited
/// for about two seconds. A reader may then see it half written, which is
/// why the caller is told.
///
/// Each system keeps its own record in the storage below; the caller sees
/// only the calls that follow and the one question, replacement_result.
/// The record stays where it was opened: it is not copied.

constexpr size_t kFileReplacementStateSize = 2 * kPathCapacity + 512;
struct FileReplacement {
  alignas(8) unsigned char state[kFileReplacementStateSize];
};

/// A file that a replacement may never be, and the words it is refused
/// with: one of the run's inputs, or the other report of a pair.
struct KeptFile {
  FileIdentity identity;
  const char* refusal;
};

/// The words a link that is not followed is refused with (see
/// replacement_open).
extern const char kLinkNotFollowedRefusal[];

/// The words an open is refused with when the name led to another file at
/// each of its tries (POSIX: see replacement_open).
extern const char kReplacedAtEveryTryRefusal[];

/// Starts replacing the file at `path` (created if missing). The new file
/// keeps the old one's owner, group, permission bits, access control list
/// and other extended attributes. Where a new file could not (the old one
/// has other hard links; its owner, group or an attribute cannot be given
/// to a new file; the directory refuses a new file although the file may
/// be written), the old file is rewritten in place at the commit. Nothing
/// else makes it so: a temporary file that cannot be made for want of room
/// or descriptors, or because the program is being ended, fails the open.
///
/// Refused, with nothing created, when `path` is anything but a regular file
/// (a directory, FIFO, device or socket), or a file that may not be written:
/// one the user lacks the right to write, or one with no write permission at
/// all, which holds even for the superuser as DOS's read-only attribute did.
/// Links on the way, the directories' as much as the file's own, are
/// followed to a regular file only. A link of another user's is followed
/// only where the system's protected-link rule would follow it (not one
/// planted in a shared sticky directory) and only to that user's own file,
/// with the refusal "symbolic link not followed" otherwise. A dangling link
/// is refused. So is a target that is one of the `kept_count` files of
/// `kept` (by a link, a hard link or its own name), with that file's
/// refusal: a run never writes the files it reads, nor one report through
/// the other's name. That is found before the file is locked or anything
/// is created. A file to be rewritten in place is locked at its commit,
/// not here: one that another program keeps locked is refused there, "in
/// use by another program", after about two seconds. Where the name is
/// found to lead to another file than the one the walk reached (another
/// run putting its own new report there), the open begins again; after
/// four such tries it is refused with kReplacedAtEveryTryRefusal.
///
/// With `same` kKeep, an old file whose content turns out to be the new
/// content byte for byte is left exactly as it is. The decisions above are
/// taken all the same, so a name that would be refused is refused whatever
/// it holds. Where an old regular file stands, it is opened for reading
/// instead of anything being made; the content handed over is compared
/// with it, and only at the first difference is the new file made (or the
/// old one opened to be rewritten in place), by the same rules, the name
/// walked again. Until then nothing is created, written, locked, flushed
/// or renamed, and nothing can meet a full disk or a file-size limit. An
/// old file that cannot be read is replaced as without kKeep. `kept` and
/// its words must then stay as they are until the content is handed over.
enum class SameContent {
  kReplace,  // the old file is replaced whatever it holds
  kKeep,     // an old file that already holds the content is left alone
};
bool replacement_open(FileReplacement* file, const char* path,
                      const KeptFile* kept = nullptr, size_t kept_count = 0,
                      SameContent same = SameContent::kReplace);

/// What replacement_open would do with a path.
enum class ReplacementOutcome {
  kReplaced,  // a new file takes the old one's place (or is created)
  kInPlace,   // the old file is rewritten in place
  kRefused,   // nothing is written
};

/// Why a path is rewritten in place or refused.
enum class ReplacementReason {
  kNone,
  kOtherLinks,            // in place: the file has other hard links
  kOwnerNotGiven,         // in place: a new file could not get its owner
  kAttributesUnknown,     // in place: its attributes could not be read, or
                          // not given to a new file
  kDirectoryNotWritable,  // in place, or refused for a new file: `directory`
                          // may not be written by `user`
  kHeldByAnother,         // in place: another program holds it open, past
                          // the retries (Windows)
  kKept,                  // refused: `refusal` says which kept file it is
  kLinkNotFollowed,       // refused: `refusal` is the words
  kFileError,             // refused: `error` (a directory, not a regular
                          // file, permission denied, no such file, ...)
};

/// The answer of replacement_plan.
struct ReplacementPlan {
  ReplacementOutcome outcome;
  ReplacementReason reason;
  const char* refusal;  // replacement_open's words, where it has them
  int error;            // the system's number, or kFileIsDirectory, ...
  bool replaces;        // an old file stands under the name
  FileIdentity replaced;
  char directory[kPathCapacity];  // the directory the file is in, absolute
  char user[64];                  // the running user's name (or number)
};

/// Finds, without creating, locking or changing anything, what
/// replacement_open would do with `path` and `kept`: by the same decisions,
/// up to the one it can only try, whether the directory takes a new file,
/// which is asked of the system's access check instead (and whether the old
/// file's attributes can be read, not whether they can all be given). For
/// a check before a job runs.
void replacement_plan(ReplacementPlan* plan, const char* path,
                      const KeptFile* kept = nullptr, size_t kept_count = 0);

/// Hands over the whole new content, once. A new file takes it at once (so
/// that it may go to the disk while the caller goes on); a file rewritten
/// in place only at the commit, so `data` must stay as it is until the
/// commit or abandon returns. False, and the replacement failed, when it
/// could not be written or will not fit (a file-size limit), or once a
/// request to end the program came.
bool replacement_write(FileReplacement* file, const void* data, size_t size);

/// Hands over the next part of new content too large to hold whole (a
/// board's files, streamed as its conferences are listed): each part goes
/// to the new file at once, after the parts before it, and the caller may
/// reuse `data` when the call returns. The size so far is checked against
/// the file-size limit before each part. A file to be rewritten in place
/// takes its content whole at the commit: on Linux the parts wait in an
/// unnamed file (in the file's directory, or the system's for temporary
/// files) that the commit reads back; on Windows it fails here (the old
/// file kept) with the refusal kStreamedInPlaceRefusal, and so does a new
/// file another program holds past the retries at the commit. False, and
/// the replacement failed, as for replacement_write. Not mixed with
/// replacement_write on one file.
bool replacement_write_part(FileReplacement* file, const void* data,
                            size_t size);

/// Why a file written in parts failed where it would be rewritten in place.
extern const char kStreamedInPlaceRefusal[];

/// Puts the new content in the target's place: flushed to the disk, then
/// renamed over the old file, or the old file rewritten in place. May run
/// on any thread; the commits of different files on several threads at
/// once let the disk take them together. On any failure, or after a failed
/// write, the temporary file is removed, the target left as it was, and
/// false returned.
bool replacement_commit(FileReplacement* file);

/// The most bytes of old content a rewrite in place keeps while it
/// overwrites them (those the new content covers), to put back should a
/// write fail part way. A larger rewrite, or one of a file the run may
/// write but not read, keeps none: a failure part way then leaves the file
/// damaged, and says so. Kept on the committing thread's stack, which the
/// threads the program starts have room for (kSystemThreadStack, 1 MiB).
constexpr size_t kInPlaceKeptBytes = 256 * 1024;

/// Commits `count` replacements in their order, as replacement_commit does
/// each, with every new file flushed before the first takes its place (the
/// disk takes them together, and no rename waits in the journal for the
/// next flush). The first that fails ends it: those after it are abandoned,
/// their old files kept. How many were put in place.
int replacement_commit_in_order(FileReplacement* const* files, int count);

/// Gives the replacement up before its commit: the new file goes, and the
/// old one stays as it was.
void replacement_abandon(FileReplacement* file);

/// What became of a replacement: the one question the caller asks of it,
/// to tell the user, and, after the open, which file it replaces.
struct ReplacementResult {
  bool refused;         // the target could not be opened (at the open, or
                        // at the commit of one rewritten in place: held by
                        // another)
  const char* refusal;  // why, in words, where the system's error does not
  int error;            // the system's number; 0 when none is known
  bool in_place;        // rewritten in place (or to be), for `reason`
  ReplacementReason reason;
  bool replaces;          // an old file stood under the name at the open
  FileIdentity replaced;  // which, when it did
  bool unchanged;         // it already held the content, and was left as it was
  // Of a failed rewrite in place: the old content could not be put back
  // after a write failed part way, so the file is neither the old nor the
  // new (damaged); or the whole new content was written and only its flush
  // or close failed, so it may not be on the disk (unflushed). Neither:
  // the old file is as it was.
  bool damaged;
  bool unflushed;
};
ReplacementResult replacement_result(const FileReplacement* file);

/// Removes what replacements ended by force (a power cut, a kill that no
/// program can act on) left in `directory`: hidden temporary files of the
/// names `is_ours` accepts (given a report's name), exactly of the form a
/// replacement gives them, regular files of the running user's with no
/// other link, last written more than a day ago, so that none still being
/// written by another run, nor anyone's copy of a report, is touched.
/// replacement_open does the same for its own name in a directory that a
/// link leads it to.
void replacement_remove_stale(const char* directory,
                              bool (*is_ours)(const char* name, size_t length));

#endif  // FYLOX_PLATFORM_FILE_REPLACEMENT_H_

// Replacement of files held in memory (see file-memory.h): the new content
// is gathered aside and takes the old one's place on commit.

#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <string>

#include "platform/file_replacement.h"
#include "platform/system_replacement.h"
#include "platform/testing/file-memory.h"

namespace {

struct Replacement {
  bool open;
  bool failed;
  bool keep_same;  // left alone if it holds the content already
  bool unchanged;
  const char* refusal;
  FileIdentity replaced;
  intptr_t handle;
  char target_path[kPathCapacity];
};
static_assert(sizeof(Replacement) <= kFileReplacementStateSize,
              "the record fits the caller's storage");

// Valid only after replacement_open has built the record in the caller's storage; before that
// there are only raw bytes to read.
Replacement* record_of(FileReplacement* storage) {
  return std::launder(reinterpret_cast<Replacement*>(storage->state));
}

// The content gathered so far, by handle: replacement_open makes the entry, and commit or abandon
// erases it.
std::map<intptr_t, std::string> g_pending;
intptr_t g_next_handle = 1;

}  // namespace

// A refused open still leaves a record, with `open` false: writes and commits on it then fail,
// abandoning it does nothing, and replacement_result can tell the refusal.
bool replacement_open(FileReplacement* storage, const char* path,
                      const KeptFile* kept, size_t kept_count,
                      SameContent same) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  Replacement* file = new (storage->state) Replacement{};
  // Memory files are known by their path's hash, as file_identity gives it.
  const uint64_t number = std::hash<std::string>{}(path);
  // Set before the check for kept files, so that the result names the file even when it is
  // refused.
  file->replaced = FileIdentity{1, number};
  file->refusal = replacement_kept_refusal(file->replaced, kept, kept_count);
  if (file->refusal != nullptr) return false;
  std::snprintf(file->target_path, sizeof file->target_path, "%s", path);
  file->open = true;
  file->keep_same = same == SameContent::kKeep;
  file->handle = g_next_handle++;
  // The entry exists from here on, so a commit with nothing written puts an empty file.
  g_pending[file->handle].clear();
  return true;
}

bool replacement_write(FileReplacement* storage, const void* data,
                       size_t size) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  Replacement* file = record_of(storage);
  if (!file->open || file->failed) return false;
  g_pending[file->handle].append(static_cast<const char*>(data), size);
  return true;
}

const char kStreamedInPlaceRefusal[] =
    "written in parts, so not rewritten in place";

bool replacement_write_part(FileReplacement* storage, const void* data,
                            size_t size) {
  // Nothing reaches the target before the commit, so a part is gathered just as a whole write is.
  return replacement_write(storage, data, size);
}

bool replacement_commit(FileReplacement* storage) {
  // Held over both the comparison and the put, so that no other thread changes the file between
  // them. The memory file calls below take the same mutex again, which is why it must be
  // recursive.
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  Replacement* file = record_of(storage);
  if (!file->open) return false;
  // Closed first, so that whatever the outcome a second commit fails and a later abandon finds
  // nothing to erase.
  file->open = false;
  const std::string bytes = g_pending[file->handle];
  g_pending.erase(file->handle);
  if (file->failed) return false;
  std::string old;
  // The file must exist as well as match: with nothing written, a missing file is still created
  // empty, although `old` would compare equal.
  if (file->keep_same && memory_file_get(file->target_path, &old) &&
      old == bytes) {
    file->unchanged = true;
    return true;
  }
  memory_file_put(file->target_path, bytes);
  return true;
}

int replacement_commit_in_order(FileReplacement* const* files, int count) {
  return replacement_commit_each(files, count);
}

void replacement_abandon(FileReplacement* storage) {
  const std::lock_guard<std::recursive_mutex> held(memory_files_mutex());
  Replacement* file = record_of(storage);
  // After a commit the record is no longer open, so abandoning it then is harmless.
  if (file->open) g_pending.erase(file->handle);
  file->open = false;
}

ReplacementResult replacement_result(const FileReplacement* storage) {
  const auto* file =
      std::launder(reinterpret_cast<const Replacement*>(storage->state));
  // Filled by position, so the values must stay in the order of the result's fields.
  return {false,
          file->refusal,
          0,
          false,
          ReplacementReason::kNone,
          true,
          file->replaced,
          file->unchanged,
          false,
          false};  // never damaged
}

// A memory file is replaced whole unless it is a kept one.
void replacement_plan(ReplacementPlan* plan, const char* path,
                      const KeptFile* kept, size_t kept_count) {
  *plan = ReplacementPlan{};
  // A trial open finds out whether the path is refused, and the abandon drops its pending entry
  // without touching the target. The record outlives both, so the result can be read from it
  // afterwards.
  FileReplacement file;
  if (replacement_open(&file, path, kept, kept_count)) {
    replacement_abandon(&file);
    plan->outcome = ReplacementOutcome::kReplaced;
  } else {
    plan->outcome = ReplacementOutcome::kRefused;
    // Set here because replacement_result gives no reason, and a kept file is the one cause for
    // which the open above refuses.
    plan->reason = ReplacementReason::kKept;
  }
  const ReplacementResult result = replacement_result(&file);
  plan->refusal = result.refusal;
  plan->replaces = result.replaces;
  plan->replaced = result.replaced;
  std::snprintf(plan->directory, sizeof plan->directory, ".");
}

// Memory files have nothing stale.
void replacement_remove_stale(const char*, bool (*)(const char*, size_t)) {}

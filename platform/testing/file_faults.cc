/*
 * Answers the file layers' hooks from one shared plan that a test sets. An open whose name matches
 * records its handle, operations then ask by that handle until the close drops it, and a named
 * operation asks by its path alone; both questions end in the same count, which picks the one that
 * fails. Separately, a table of actions runs a test's function when a layer passes a moment.
 */
#include "platform/testing/file_faults.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/file.h"

namespace {

// The plan, how many of its operations were seen, and the open files it
// names. Files are opened on the opener thread while the scan's threads
// read, so the handles are held under a lock; the plan itself is set while
// no file is in use.
constexpr int kMostNamedFiles = 64;
struct FaultPlan {
  FileFault fault;
  std::atomic<int> seen;
  std::mutex lock;
  intptr_t handles[kMostNamedFiles];
  int handle_count;
};
FaultPlan g_plan;

bool plan_names(const char* path) {
  if (g_plan.fault.name == nullptr) return false;
  return std::strcmp(path_last_part(path), g_plan.fault.name) == 0;
}

// Counts an operation only when its kind and offset match, so others do not use up the count. With
// nth 2 the matching calls see 1, 2 and 3, and only the second gets the error.
int take(FileOperation operation, int64_t at) {
  if (g_plan.fault.operation != operation) return 0;
  if (g_plan.fault.at >= 0 && g_plan.fault.at != at) return 0;
  return g_plan.seen.fetch_add(1) + 1 == g_plan.fault.nth ? g_plan.fault.error
                                                          : 0;
}

}  // namespace

void file_fault_plan(const FileFault& fault) {
  const std::lock_guard<std::mutex> held(g_plan.lock);
  g_plan.fault = fault;
  g_plan.seen = 0;
  g_plan.handle_count = 0;
}

void file_faults_clear() { file_fault_plan(FileFault{}); }

void file_fault_opened(intptr_t handle, const char* path) {
  if (!plan_names(path)) return;
  const std::lock_guard<std::mutex> held(g_plan.lock);
  if (g_plan.handle_count < kMostNamedFiles) {
    g_plan.handles[g_plan.handle_count++] = handle;
  }
}

void file_fault_closed(intptr_t handle) {
  const std::lock_guard<std::mutex> held(g_plan.lock);
  for (int i = 0; i < g_plan.handle_count; ++i) {
    if (g_plan.handles[i] == handle) {
      // The last handle fills the gap, as their order does not matter. A handle left here would
      // match a later file that the system gives the same number.
      g_plan.handles[i] = g_plan.handles[--g_plan.handle_count];
      return;
    }
  }
}

int file_fault_take(intptr_t handle, FileOperation operation, int64_t at) {
  if (g_plan.fault.name == nullptr) return 0;
  bool named = false;
  {
    const std::lock_guard<std::mutex> held(g_plan.lock);
    for (int i = 0; i < g_plan.handle_count && !named; ++i) {
      named = g_plan.handles[i] == handle;
    }
  }
  return named ? take(operation, at) : 0;
}

int file_fault_take_named(const char* path, FileOperation operation) {
  return plan_names(path) ? take(operation, -1) : 0;
}

namespace {

// Sized from the last enumerator, so a moment added after it must be named here instead.
constexpr int kMoments = static_cast<int>(FileMoment::kReplacementWalked) + 1;
std::atomic<FileMomentAction> g_moments[kMoments];

}  // namespace

void file_moment_plan(FileMoment moment, FileMomentAction action) {
  g_moments[static_cast<int>(moment)].store(action);
}

void file_moment_take(FileMoment moment, const char* path) {
  if (const FileMomentAction action =
          g_moments[static_cast<int>(moment)].load()) {
    action(path);
  }
}

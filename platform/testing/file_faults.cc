#include "platform/testing/file_faults.h"

#include <atomic>
#include <cstring>

namespace {

// The plan and how many of its operations were seen: the file seam's one
// record, like the console's device. The scan's threads count operations
// at once; the plan itself is set while none runs.
struct FaultPlan {
  FileFault fault;
  std::atomic<int> seen;
};
FaultPlan g_plan;

}  // namespace

void file_fault_plan(const FileFault& fault) {
  g_plan.fault = fault;
  g_plan.seen = 0;
}

void file_faults_clear() { file_fault_plan(FileFault{}); }

bool file_fault_names(const char* path) {
  if (g_plan.fault.name == nullptr) return false;
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  return std::strcmp(name, g_plan.fault.name) == 0;
}

int file_fault_take(FileOperation operation) {
  if (g_plan.fault.name == nullptr || g_plan.fault.operation != operation) {
    return 0;
  }
  return g_plan.seen.fetch_add(1) + 1 == g_plan.fault.nth ? g_plan.fault.error
                                                          : 0;
}

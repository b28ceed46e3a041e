// The files a request to end the program removes: the temporary files of
// the reports being written. Several are open at once while the board-wide
// run has the disk flush them together, on several threads, and the
// handler reads the registry in the middle of any of that, so a slot is
// claimed by compare-and-swap and filled in before it is marked as a file
// to remove.

#include <atomic>
#include <cstring>

#include "platform/file.h"
#include "platform/interrupt.h"
#include "platform/system_interrupt.h"

namespace {

struct Registered {
  intptr_t directory;
  char name[kPathCapacity];
  // 0 free, 1 claimed by a thread filling it in, 2 a file to remove.
  std::atomic<int> state;
};
static_assert(std::atomic<int>::is_always_lock_free, "a handler reads it");
// Every temporary file a run has at once: the window's 64 conferences, each
// a set of up to five files, and the board's set of five, with room over.
constexpr int kMostRegistered = 352;
Registered g_registered[kMostRegistered];

}  // namespace

int interrupt_register_file(intptr_t directory, const char* name) {
  const size_t length = std::strlen(name);
  if (length >= kPathCapacity) return -1;
  for (int slot = 0; slot < kMostRegistered; ++slot) {
    Registered& entry = g_registered[slot];
    int free = 0;
    if (!entry.state.compare_exchange_strong(free, 1)) continue;
    entry.directory = directory;
    std::memcpy(entry.name, name, length + 1);
    entry.state.store(2);
    return slot;
  }
  return -1;
}

void interrupt_unregister_file(int slot) {
  if (slot >= 0 && slot < kMostRegistered) g_registered[slot].state.store(0);
}

void interrupt_remove_registered_files() {
  for (const Registered& entry : g_registered) {
    if (entry.state.load() == 2)
      system_remove_file(entry.directory, entry.name);
  }
}

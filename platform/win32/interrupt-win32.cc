#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/file.h"
#include "platform/interrupt.h"

namespace {

// The files being written, for the handler to remove, by whole path.
struct Registered {
  char path[kPathCapacity];
  // 0 free, 1 claimed by a thread filling it in, 2 a file to remove.
  std::atomic<int> state;
};
constexpr int kMostRegistered = 160;
Registered g_registered[kMostRegistered];

// As on POSIX systems: a step begins only after the count is raised and no
// request found; the handler notes the request before it waits for the
// count to fall.
std::atomic<int> g_steps{0};
std::atomic<int> g_arrived{0};

// The event's name for the console's last line: the C runtime's signal
// for the two keys; a console window closed has no signal there, and its
// own name says what happened.
const char* name_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "SIGINT";
    case CTRL_BREAK_EVENT:
      return "SIGBREAK";
    default:
      return "CTRL_CLOSE_EVENT";
  }
}

std::atomic<int> g_handled{0};

// Runs on a thread of its own that the system starts for the event; the
// program's threads go on meanwhile, but begin no step.
BOOL WINAPI undo_on_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      // A second event while the first is handled, each on a thread of its
      // own, waits for the first to end the process, so that nothing is
      // undone or said twice.
      if (g_handled.exchange(1) != 0) {
        for (;;) ::Sleep(INFINITE);
      }
      g_arrived.store(1);
      while (g_steps.load() != 0) ::Sleep(1);
      for (const Registered& entry : g_registered) {
        if (entry.state.load() == 2) ::DeleteFileA(entry.path);
      }
      terminal_on_interrupt(name_of(event));
      break;
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

void interrupt_handlers_install() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  ::SetConsoleCtrlHandler(undo_on_event, TRUE);
}

bool interrupt_step_begin(InterruptStep*) {
  g_steps.fetch_add(1);
  if (g_arrived.load() == 0) return true;
  g_steps.fetch_sub(1);
  return false;
}

void interrupt_step_end(InterruptStep*) { g_steps.fetch_sub(1); }

bool interrupt_arrived() { return g_arrived.load() != 0; }

int interrupt_register_file(intptr_t, const char* path) {
  const size_t length = std::strlen(path);
  if (length >= kPathCapacity) return -1;
  for (int slot = 0; slot < kMostRegistered; ++slot) {
    Registered& entry = g_registered[slot];
    int free = 0;
    if (!entry.state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(entry.path, path, length + 1);
    entry.state.store(2);
    return slot;
  }
  return -1;
}

void interrupt_unregister_file(int slot) {
  if (slot >= 0 && slot < kMostRegistered) g_registered[slot].state.store(0);
}

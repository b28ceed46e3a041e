#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/file.h"
#include "platform/interrupt.h"
#include "platform/log_file.h"
#include "platform/system_interrupt.h"

namespace {

// As on POSIX systems: a step begins only after the count is raised and no
// request found; the handler notes the request before it waits for the
// count to fall.
std::atomic<int> g_steps{0};
std::atomic<int> g_arrived{0};

// The events the program takes as a request to end it, each with its name
// for the console's last line: the C runtime's signal for the two keys; a
// console window closed, the user logging off and the system shutting down
// have no signal there, and their own names say what happened. Null for
// any other event, which is left to the next handler.
const char* request_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "SIGINT";
    case CTRL_BREAK_EVENT:
      return "SIGBREAK";
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT:
      return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT:
      return "CTRL_SHUTDOWN_EVENT";
    default:
      return nullptr;
  }
}

std::atomic<int> g_handled{0};

// Runs on a thread of its own that the system starts for the event; the
// program's threads go on meanwhile, but begin no step.
BOOL WINAPI undo_on_event(DWORD event) {
  const char* name = request_name(event);
  if (name == nullptr) return FALSE;
  // A second event while the first is handled, each on a thread of its
  // own, waits for the first to end the process, so that nothing is undone
  // or said twice.
  if (g_handled.exchange(1) != 0) {
    for (;;) ::Sleep(INFINITE);
  }
  g_arrived.store(1);
  while (g_steps.load() != 0) ::Sleep(1);
  interrupt_remove_registered_files();
  log_file_on_interrupt(name);
  terminal_on_interrupt(name);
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

void system_remove_file(intptr_t, const char* path) { ::DeleteFileA(path); }

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/file.h"
#include "platform/interrupt.h"
#include "platform/system_interrupt.h"

namespace {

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
// The name of a second request that came while the first is handled.
std::atomic<const char*> g_second{nullptr};

int64_t milliseconds_now() { return static_cast<int64_t>(::GetTickCount64()); }

void pause_a_little() { ::Sleep(1); }

const char* second_request(char*, size_t) { return g_second.load(); }

// Runs on a thread of its own that the system starts for the event; the
// program's threads go on meanwhile, but begin no step.
BOOL WINAPI undo_on_event(DWORD event) {
  const char* name = request_name(event);
  if (name == nullptr) return FALSE;
  // A second event while the first is handled, each on a thread of its
  // own, waits for the first to end the process, so that nothing is undone
  // or said twice; should the first have waited a while for a step, it
  // gives up that wait.
  if (g_handled.exchange(1) != 0) {
    g_second.store(name);
    for (;;) ::Sleep(INFINITE);
  }
  interrupt_undo(name, InterruptWaitCalls{milliseconds_now, pause_a_little,
                                          second_request});
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

void interrupt_handlers_install() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  ::SetConsoleCtrlHandler(undo_on_event, TRUE);
}

bool interrupt_step_begin(InterruptStep* step, InterruptStepKind kind,
                          const char* name) {
  return interrupt_count_step(step, kind, name);
}

void interrupt_step_end(InterruptStep* step) { interrupt_uncount_step(step); }

void system_remove_file(intptr_t, const char* path) { ::DeleteFileA(path); }

#include <windows.h>

#include "platform/interrupt.h"

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI undo_on_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      replacement_on_interrupt();
      terminal_on_interrupt();
      break;
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

void interrupt_handlers_install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ::SetConsoleCtrlHandler(undo_on_event, TRUE);
}

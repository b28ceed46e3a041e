#include "platform/interrupt.h"

#include <signal.h>

#include <initializer_list>

namespace {

void undo_and_reraise(int signal_number) {
  replacement_on_interrupt();
  terminal_on_interrupt();
  ::raise(signal_number);  // SA_RESETHAND made the default action current.
}

void install(int signal_number) {
  struct sigaction previous {};
  if (::sigaction(signal_number, nullptr, &previous) != 0) return;
  // Catching a signal the caller chose to ignore would make the program
  // stoppable where it was not.
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = undo_and_reraise;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void interrupt_handlers_install() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    install(signal_number);
  }
}

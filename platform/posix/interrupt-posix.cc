#include "platform/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/posix/termination_signals-posix.h"
#include "platform/system_interrupt.h"

namespace {

std::atomic<int> g_handled{0};

int64_t milliseconds_now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The name of a second request that came while the handler runs: the set
// is masked in it, so the signal waits there. Null while none has.
const char* second_request(char* room, size_t size) {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return nullptr;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&pending, signal_number) == 1 &&
        is_termination_signal(signal_number)) {
      char name[kSignalNameSize];
      const char* text = termination_signal_name(signal_number, name);
      const size_t length = std::min(std::strlen(text), size - 1);
      std::memcpy(room, text, length);
      room[length] = '\0';
      return room;
    }
  }
  return nullptr;
}

void pause_a_little() {
  timespec pause{0, 100 * 1000};
  ::nanosleep(&pause, nullptr);
}

void undo_and_reraise(int signal_number) {
  // The set is held while the handler runs, so a second request waits
  // for it. Should it then reach this handler (its own was not reset)
  // before the first's signal, raised below and now the default, ends the
  // process, it returns at once: that signal then ends it, and one line
  // was said.
  if (g_handled.exchange(1) != 0) return;
  // A step on another thread ends by itself: it waits for nothing this
  // thread holds. One on this thread held the signal back until it ended.
  char room[kSignalNameSize];
  interrupt_undo(
      termination_signal_name(signal_number, room),
      InterruptWaitCalls{milliseconds_now, pause_a_little, second_request});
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
  // One handler at a time: a second request waits for the first to end it.
  termination_signals(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void interrupt_handlers_install() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (is_termination_signal(signal_number)) install(signal_number);
  }
}

bool interrupt_step_begin(InterruptStep* step, InterruptStepKind kind,
                          const char* name) {
  static_assert(sizeof(sigset_t) <= sizeof step->saved, "the mask fits");
  sigset_t held;
  termination_signals(&held);
  ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(step->saved));
  if (interrupt_count_step(step, kind, name)) return true;
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(step->saved),
                    nullptr);
  return false;
}

void interrupt_step_end(InterruptStep* step) {
  interrupt_uncount_step(step);
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(step->saved),
                    nullptr);
}

void system_remove_file(intptr_t directory, const char* name) {
  ::unlinkat(static_cast<int>(directory), name, 0);
}

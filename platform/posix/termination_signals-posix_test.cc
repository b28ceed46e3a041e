// The termination set against what the system does: each signal is sent,
// at its default action, to a child of its own, and those that end it are
// the set, save the few the program takes otherwise.

#include "platform/posix/termination_signals-posix.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Whether `signal_number`, at its default action and not blocked, ends a
// process.
bool ends_a_process(int signal_number) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::kill(::getpid(), signal_number);
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, WUNTRACED) != child) return false;
  if (WIFSTOPPED(status)) {  // SIGSTOP, SIGTSTP, ...: stopped, not ended
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

bool is_fault(int signal_number) {
  for (const int fault :
       {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    if (signal_number == fault) return true;
  }
  return false;
}

TEST(TerminationSignalsTest, AreEverySignalThatEndsAProcessByDefault) {
  sigset_t set;
  termination_signals(&set);
  int taken = 0;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    // The C library's own, below the real-time signals it hands out.
    if (signal_number > 31 && signal_number < SIGRTMIN) continue;
    const bool expected =
        signal_number != SIGKILL && signal_number != SIGPIPE &&
        signal_number != SIGXFSZ && !is_fault(signal_number) &&
        ends_a_process(signal_number);
    EXPECT_EQ(is_termination_signal(signal_number), expected) << signal_number;
    EXPECT_EQ(sigismember(&set, signal_number) == 1, expected) << signal_number;
    if (expected) ++taken;
  }
  // The four of the keyboard and kill, the six of the user, timers and the
  // CPU limit, and the real-time signals at least.
  EXPECT_GE(taken, 10 + (SIGRTMAX - SIGRTMIN + 1));
}

TEST(TerminationSignalsTest, EachHasTheNameTheConsoleGives) {
  char room[kSignalNameSize];
  EXPECT_STREQ(termination_signal_name(SIGTERM, room), "SIGTERM");
  EXPECT_STREQ(termination_signal_name(SIGVTALRM, room), "SIGVTALRM");
  EXPECT_STREQ(termination_signal_name(SIGRTMIN, room), "SIGRTMIN");
  EXPECT_STREQ(termination_signal_name(SIGRTMIN + 12, room), "SIGRTMIN+12");
  EXPECT_STREQ(termination_signal_name(SIGSEGV, room), "a signal");
}

}  // namespace

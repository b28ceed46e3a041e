// The threads the program starts, as a signal and the stack limit see
// them: started through parallel_for or the work queue, each blocks the
// termination signals, so that their handlers run on the main thread, and
// has a stack of its own size whatever the process's limit.

#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/parallel.h"
#include "platform/posix/termination_signals-posix.h"
#include "platform/system_threads.h"

namespace {

// What the threads other than the test's own saw of themselves.
struct Seen {
  pthread_t maker;
  std::mutex lock;
  int started = 0;
  std::vector<int> unblocked;  // termination signals a started thread takes
  std::vector<size_t> stack_sizes;
};

void look(void* context, size_t) {
  auto* seen = static_cast<Seen*>(context);
  if (pthread_equal(pthread_self(), seen->maker)) return;
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  pthread_attr_t attributes;
  size_t stack = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  const std::lock_guard<std::mutex> held(seen->lock);
  ++seen->started;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (is_termination_signal(signal_number) &&
        sigismember(&mask, signal_number) != 1) {
      seen->unblocked.push_back(signal_number);
    }
  }
  seen->stack_sizes.push_back(stack);
}

void run_on_parallel_for(Seen* seen) {
  // More indexes than threads, each slow enough that every thread takes one.
  parallel_for(
      64, 4,
      [](void* context, size_t index) {
        look(context, index);
        struct timespec pause {
          0, 1000000
        };
        nanosleep(&pause, nullptr);
      },
      seen);
}

void run_on_work_queue(Seen* seen) {
  WorkQueue queue;
  work_queue_start(&queue, 3, look, seen);
  work_queue_publish(&queue, 30);
  work_queue_stop(&queue);
}

TEST(ThreadSignalsTest, StartedThreadsBlockTheTerminationSignals) {
  // The maker's own mask lets them all through, as the main thread's does.
  sigset_t none;
  sigemptyset(&none);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &none, &before), 0);
  for (void (*run)(Seen*) : {run_on_parallel_for, run_on_work_queue}) {
    Seen seen;
    seen.maker = pthread_self();
    run(&seen);
    ASSERT_GT(seen.started, 0) << "no thread was started";
    EXPECT_TRUE(seen.unblocked.empty())
        << "signal " << seen.unblocked.front() << " reaches a started thread";
    for (const size_t stack : seen.stack_sizes) {
      EXPECT_EQ(stack, kSystemThreadStack);
    }
    // Making them left the maker's mask as it was.
    sigset_t after;
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (!is_termination_signal(signal_number)) continue;
      EXPECT_EQ(sigismember(&after, signal_number), 0) << signal_number;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

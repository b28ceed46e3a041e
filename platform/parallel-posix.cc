/*
 * Spreads indexed work over the calling thread and up to 63 pthreads. All of them draw indexes
 * from one atomic counter in a record on the caller's stack, so every started thread must be
 * joined before that stack frame ends.
 */
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>

#include "platform/parallel.h"

namespace {

// The most threads one piece of work starts.
constexpr int kMostThreads = 64;

struct Shared {
  size_t count;
  void (*work)(void* context, size_t index);
  void* context;
  std::atomic<size_t> next;
};

void* take_indexes(void* argument) {
  auto* shared = static_cast<Shared*>(argument);
  for (;;) {
    const size_t index = shared->next.fetch_add(1);
    // The counter runs past `count`, by one for each thread that finds nothing left.
    if (index >= shared->count) return nullptr;
    shared->work(shared->context, index);
  }
}

}  // namespace

int parallel_processor_count() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  // Reached when the affinity call fails, as it does where the kernel's mask is larger than
  // `cpu_set_t`.
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void parallel_for(size_t count, int threads,
                  void (*work)(void* context, size_t index), void* context) {
  Shared shared{count, work, context, {0}};
  if (threads > kMostThreads) threads = kMostThreads;
  // With `count` 3 and `threads` 8, two threads are started and the caller is the third.
  if (static_cast<size_t>(threads) > count) threads = static_cast<int>(count);
  pthread_t started[kMostThreads];
  int running = 0;
  for (int i = 1; i < threads; ++i) {
    if (::pthread_create(&started[running], nullptr, take_indexes, &shared) !=
        0) {
      break;  // the threads that did start, and this one, do it all
    }
    ++running;
  }
  take_indexes(&shared);
  for (int i = 0; i < running; ++i) ::pthread_join(started[i], nullptr);
}

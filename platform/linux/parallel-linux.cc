#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>

#include "platform/parallel.h"
#include "platform/work_queue-impl.h"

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
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void parallel_for(size_t count, int threads,
                  void (*work)(void* context, size_t index), void* context) {
  Shared shared{count, work, context, {0}};
  if (threads > kMostThreads) threads = kMostThreads;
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

namespace {

struct PosixThreads {
  using Lock = pthread_mutex_t;
  using Signal = pthread_cond_t;
  using Thread = pthread_t;
  using State = work_queue_impl::State<PosixThreads>;
  static void init(Lock* lock) { ::pthread_mutex_init(lock, nullptr); }
  static void destroy(Lock* lock) { ::pthread_mutex_destroy(lock); }
  static void take(Lock* lock) { ::pthread_mutex_lock(lock); }
  static void give(Lock* lock) { ::pthread_mutex_unlock(lock); }
  static void init(Signal* signal) { ::pthread_cond_init(signal, nullptr); }
  static void destroy(Signal* signal) { ::pthread_cond_destroy(signal); }
  static void wait(Signal* signal, Lock* lock) {
    ::pthread_cond_wait(signal, lock);
  }
  static void wake_one(Signal* signal) { ::pthread_cond_signal(signal); }
  static void wake_all(Signal* signal) { ::pthread_cond_broadcast(signal); }
  static void* serve(void* state) {
    work_queue_impl::serve(static_cast<State*>(state));
    return nullptr;
  }
  static bool start(Thread* thread, State* state) {
    return ::pthread_create(thread, nullptr, serve, state) == 0;
  }
  static void join(Thread thread) { ::pthread_join(thread, nullptr); }
};

}  // namespace

void work_queue_start(WorkQueue* queue, int threads,
                      void (*work)(void* context, size_t piece),
                      void* context) {
  work_queue_impl::start<PosixThreads>(queue, threads, work, context);
}

void work_queue_publish(WorkQueue* queue, size_t count) {
  work_queue_impl::publish<PosixThreads>(queue, count);
}

void work_queue_wait(WorkQueue* queue, size_t piece) {
  work_queue_impl::wait<PosixThreads>(queue, piece);
}

void work_queue_stop(WorkQueue* queue) {
  work_queue_impl::stop<PosixThreads>(queue);
}

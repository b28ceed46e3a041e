#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "platform/parallel.h"
#include "platform/posix/termination_signals-posix.h"
#include "platform/system_threads.h"

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(SystemLock::state) &&
                  alignof(pthread_mutex_t) <= alignof(SystemLock),
              "a mutex fits its room");
static_assert(sizeof(pthread_cond_t) <= sizeof(SystemSignal::state) &&
                  alignof(pthread_cond_t) <= alignof(SystemSignal),
              "a condition variable fits its room");
static_assert(sizeof(pthread_t) <= sizeof(intptr_t), "a thread fits");

pthread_mutex_t* mutex_of(SystemLock* lock) {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(lock->state));
}

pthread_cond_t* condition_of(SystemSignal* signal) {
  return std::launder(reinterpret_cast<pthread_cond_t*>(signal->state));
}

void* run_thread(void* argument) {
  const auto* start = static_cast<const SystemThreadStart*>(argument);
  start->run(start->argument);
  return nullptr;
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

void system_lock_init(SystemLock* lock) {
  ::pthread_mutex_init(new (lock->state) pthread_mutex_t, nullptr);
}
void system_lock_destroy(SystemLock* lock) {
  ::pthread_mutex_destroy(mutex_of(lock));
}
void system_lock_take(SystemLock* lock) {
  ::pthread_mutex_lock(mutex_of(lock));
}
void system_lock_give(SystemLock* lock) {
  ::pthread_mutex_unlock(mutex_of(lock));
}

void system_signal_init(SystemSignal* signal) {
  ::pthread_cond_init(new (signal->state) pthread_cond_t, nullptr);
}
void system_signal_destroy(SystemSignal* signal) {
  ::pthread_cond_destroy(condition_of(signal));
}
void system_signal_wait(SystemSignal* signal, SystemLock* lock) {
  ::pthread_cond_wait(condition_of(signal), mutex_of(lock));
}
void system_signal_wake_one(SystemSignal* signal) {
  ::pthread_cond_signal(condition_of(signal));
}
void system_signal_wake_all(SystemSignal* signal) {
  ::pthread_cond_broadcast(condition_of(signal));
}

bool system_thread_start(SystemThread* thread, const SystemThreadStart* start) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  // Set, not left to the process's stack limit, which a small `ulimit -s`
  // would make too small for a report's replacement.
  ::pthread_attr_setstacksize(&attributes, kSystemThreadStack);
  // A new thread inherits its maker's mask: the termination signals are
  // blocked while it is made, so that their handlers run on the main thread
  // only, and the maker's own mask is then as it was.
  sigset_t termination;
  termination_signals(&termination);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &termination, &before);
  pthread_t started;
  // The start record is only read by the thread.
  const int failed = ::pthread_create(&started, &attributes, run_thread,
                                      const_cast<SystemThreadStart*>(start));
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attributes);
  if (failed != 0) return false;
  std::memcpy(&thread->handle, &started, sizeof started);
  return true;
}

void system_thread_join(SystemThread thread) {
  pthread_t started;
  std::memcpy(&started, &thread.handle, sizeof started);
  ::pthread_join(started, nullptr);
}

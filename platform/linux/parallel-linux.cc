#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include "platform/parallel.h"
#include "platform/posix/termination_signals-posix.h"
#include "platform/system_threads.h"

int parallel_processor_count() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void system_thread_start_begin(SystemThreadStart* start) {
  static_assert(sizeof(sigset_t) <= sizeof start->saved, "the mask fits");
  // Set, not left to the process's stack limit, which a small `ulimit -s`
  // would make too small for a report's replacement: the standard
  // library's thread takes the process's default, and this is it.
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) == 0) {
    ::pthread_attr_setstacksize(&attributes, kSystemThreadStack);
    ::pthread_setattr_default_np(&attributes);
    ::pthread_attr_destroy(&attributes);
  }
  // A new thread inherits its maker's mask: the termination signals are
  // blocked while it is made, so that their handlers run on the main thread
  // only, and the maker's own mask is then as it was.
  sigset_t termination;
  termination_signals(&termination);
  ::pthread_sigmask(SIG_BLOCK, &termination,
                    reinterpret_cast<sigset_t*>(start->saved));
}

void system_thread_start_end(SystemThreadStart* start) {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(start->saved),
                    nullptr);
}

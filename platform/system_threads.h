#ifndef FYLOX_PLATFORM_SYSTEM_THREADS_H_
#define FYLOX_PLATFORM_SYSTEM_THREADS_H_

#include <cstddef>
#include <cstdint>

/// The few thread primitives each system names differently, over which the
/// helpers of parallel.h are written once (platform/parallel.cc). Each
/// system's parallel file gives them; nothing above the platform layer uses
/// them.

/// Room for the system's own records, which each system checks its fit.
struct SystemLock {
  alignas(16) unsigned char state[64];
};
struct SystemSignal {  // a condition variable
  alignas(16) unsigned char state[64];
};
struct SystemThread {
  intptr_t handle;
};

/// The stack each started thread gets, whatever the process's own limit
/// (which new threads would otherwise take as theirs, so that `ulimit -s`
/// made them small): far more than a report's replacement or a share of
/// the scan needs, reserved rather than used.
constexpr size_t kSystemThreadStack = size_t{1} << 20;

/// What a started thread runs; it must outlive the thread.
struct SystemThreadStart {
  void (*run)(void* argument);
  void* argument;
};

void system_lock_init(SystemLock* lock);
void system_lock_destroy(SystemLock* lock);
void system_lock_take(SystemLock* lock);
void system_lock_give(SystemLock* lock);

void system_signal_init(SystemSignal* signal);
void system_signal_destroy(SystemSignal* signal);
/// Waits, `lock` held on entry and on return, until woken (or spuriously).
void system_signal_wait(SystemSignal* signal, SystemLock* lock);
void system_signal_wake_one(SystemSignal* signal);
void system_signal_wake_all(SystemSignal* signal);

/// Starts a thread running `start->run(start->argument)`, with a stack of
/// kSystemThreadStack and, where the system has signals, the termination
/// signals (platform/posix/termination_signals-posix.h) blocked, so that
/// their handler runs on the main thread only. False when none could be started.
bool system_thread_start(SystemThread* thread, const SystemThreadStart* start);
/// Waits for the thread to return, and releases it.
void system_thread_join(SystemThread thread);

#endif  // FYLOX_PLATFORM_SYSTEM_THREADS_H_

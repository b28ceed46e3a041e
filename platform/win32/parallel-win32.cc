/*
 * Puts locks, wake-up signals and threads on Win32 calls, and counts the processors the process
 * may use. Each init function builds the Windows object inside the caller's state bytes, so it
 * must run before the other calls reach that object through a cast. A started thread's handle
 * travels as an integer in SystemThread until the join closes it.
 */
#include <windows.h>

#include <new>

#include "platform/parallel.h"
#include "platform/system_threads.h"

namespace {

static_assert(sizeof(SRWLOCK) <= sizeof(SystemLock::state),
              "a lock fits its room");
static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(SystemSignal::state),
              "a condition variable fits its room");

SRWLOCK* lock_of(SystemLock* lock) {
  return std::launder(reinterpret_cast<SRWLOCK*>(lock->state));
}

CONDITION_VARIABLE* condition_of(SystemSignal* signal) {
  return std::launder(reinterpret_cast<CONDITION_VARIABLE*>(signal->state));
}

DWORD WINAPI run_thread(void* argument) {
  const auto* start = static_cast<const SystemThreadStart*>(argument);
  start->run(start->argument);
  return 0;
}

}  // namespace

int parallel_processor_count() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // The mask can be zero even on success, when the process spans processor groups; the system's
  // count then serves.
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) &&
      process != 0) {
    int count = 0;
    // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, giving 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0
             ? static_cast<int>(info.dwNumberOfProcessors)
             : 1;
}

void system_lock_init(SystemLock* lock) {
  ::InitializeSRWLock(new (lock->state) SRWLOCK);
}
void system_lock_destroy(SystemLock*) {}
void system_lock_take(SystemLock* lock) {
  ::AcquireSRWLockExclusive(lock_of(lock));
}
void system_lock_give(SystemLock* lock) {
  ::ReleaseSRWLockExclusive(lock_of(lock));
}

void system_signal_init(SystemSignal* signal) {
  ::InitializeConditionVariable(new (signal->state) CONDITION_VARIABLE);
}
void system_signal_destroy(SystemSignal*) {}
// Gives up the lock while asleep and holds it again on return. Wake-ups may be spurious, so
// callers must recheck their condition in a loop.
void system_signal_wait(SystemSignal* signal, SystemLock* lock) {
  ::SleepConditionVariableSRW(condition_of(signal), lock_of(lock), INFINITE, 0);
}
void system_signal_wake_one(SystemSignal* signal) {
  ::WakeConditionVariable(condition_of(signal));
}
void system_signal_wake_all(SystemSignal* signal) {
  ::WakeAllConditionVariable(condition_of(signal));
}

// The new thread reads start through this pointer, so it must outlive that read. On failure the
// handle is left unset.
bool system_thread_start(SystemThread* thread, const SystemThreadStart* start) {
  const HANDLE started =
      ::CreateThread(nullptr, kSystemThreadStack, run_thread,
                     const_cast<SystemThreadStart*>(start),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (started == nullptr) return false;
  thread->handle = reinterpret_cast<intptr_t>(started);
  return true;
}

void system_thread_join(SystemThread thread) {
  const auto started = reinterpret_cast<HANDLE>(thread.handle);
  ::WaitForSingleObject(started, INFINITE);
  ::CloseHandle(started);
}

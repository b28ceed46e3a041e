#include <windows.h>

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

DWORD WINAPI take_indexes(void* argument) {
  auto* shared = static_cast<Shared*>(argument);
  for (;;) {
    const size_t index = shared->next.fetch_add(1);
    if (index >= shared->count) return 0;
    shared->work(shared->context, index);
  }
}

}  // namespace

int parallel_processor_count() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) &&
      process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0
             ? static_cast<int>(info.dwNumberOfProcessors)
             : 1;
}

void parallel_for(size_t count, int threads,
                  void (*work)(void* context, size_t index), void* context) {
  Shared shared{count, work, context, {0}};
  if (threads > kMostThreads) threads = kMostThreads;
  if (static_cast<size_t>(threads) > count) threads = static_cast<int>(count);
  HANDLE started[kMostThreads];
  DWORD running = 0;
  for (int i = 1; i < threads; ++i) {
    const HANDLE thread =
        ::CreateThread(nullptr, 0, take_indexes, &shared, 0, nullptr);
    if (thread == nullptr) break;  // the rest is done by those that started
    started[running++] = thread;
  }
  take_indexes(&shared);
  if (running > 0) {
    ::WaitForMultipleObjects(running, started, TRUE, INFINITE);
    for (DWORD i = 0; i < running; ++i) ::CloseHandle(started[i]);
  }
}

namespace {

struct WindowsThreads {
  using Lock = SRWLOCK;
  using Signal = CONDITION_VARIABLE;
  using Thread = HANDLE;
  using State = work_queue_impl::State<WindowsThreads>;
  static void init(Lock* lock) { ::InitializeSRWLock(lock); }
  static void destroy(Lock*) {}
  static void take(Lock* lock) { ::AcquireSRWLockExclusive(lock); }
  static void give(Lock* lock) { ::ReleaseSRWLockExclusive(lock); }
  static void init(Signal* signal) { ::InitializeConditionVariable(signal); }
  static void destroy(Signal*) {}
  static void wait(Signal* signal, Lock* lock) {
    ::SleepConditionVariableSRW(signal, lock, INFINITE, 0);
  }
  static void wake_one(Signal* signal) { ::WakeConditionVariable(signal); }
  static void wake_all(Signal* signal) { ::WakeAllConditionVariable(signal); }
  static DWORD WINAPI serve(void* state) {
    work_queue_impl::serve(static_cast<State*>(state));
    return 0;
  }
  static bool start(Thread* thread, State* state) {
    *thread = ::CreateThread(nullptr, 0, serve, state, 0, nullptr);
    return *thread != nullptr;
  }
  static void join(Thread thread) {
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  }
};

}  // namespace

void work_queue_start(WorkQueue* queue, int threads,
                      void (*work)(void* context, size_t piece),
                      void* context) {
  work_queue_impl::start<WindowsThreads>(queue, threads, work, context);
}

void work_queue_publish(WorkQueue* queue, size_t count) {
  work_queue_impl::publish<WindowsThreads>(queue, count);
}

void work_queue_wait(WorkQueue* queue, size_t piece) {
  work_queue_impl::wait<WindowsThreads>(queue, piece);
}

void work_queue_stop(WorkQueue* queue) {
  work_queue_impl::stop<WindowsThreads>(queue);
}

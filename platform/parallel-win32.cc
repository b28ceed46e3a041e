/*
 * Spreads indexed work over the calling thread and Windows threads that share an atomic counter.
 * The shared record lives on the caller's stack, so the caller waits for every started thread
 * before returning.
 */
#include <windows.h>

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
    // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3
    // processors.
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
  // A `count` of 0 or 1 starts no thread; the caller's own pass is enough.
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
  // The wait takes at most 64 handles; the loop from 1 yields at most 63. It also rejects zero
  // handles, hence the test.
  if (running > 0) {
    ::WaitForMultipleObjects(running, started, TRUE, INFINITE);
    // Closing only releases the handles; the threads have already ended.
    for (DWORD i = 0; i < running; ++i) ::CloseHandle(started[i]);
  }
}

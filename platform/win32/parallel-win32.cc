#include <windows.h>

#include "platform/parallel.h"
#include "platform/system_threads.h"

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

// A thread takes the stack the program file reserves, and Windows sends
// no signal to a thread: nothing to change around a start.
void system_thread_start_begin(SystemThreadStart*) {}
void system_thread_start_end(SystemThreadStart*) {}

#ifndef FYLOX_PLATFORM_SYSTEM_THREADS_H_
#define FYLOX_PLATFORM_SYSTEM_THREADS_H_

#include <cstddef>

/// What every thread the program starts needs of the system, beyond the
/// standard library's thread: the two things it cannot ask for. Each
/// system's parallel file gives them; platform/parallel.cc, which starts
/// every thread, calls them around the start. Nothing above the platform
/// layer uses them.

/// The stack each started thread gets, whatever the process's own limit
/// (which new threads would otherwise take as theirs, so that `ulimit -s`
/// made them small): far more than a report's replacement or a share of
/// the scan needs, reserved rather than used. On Windows, where no such
/// limit exists, a thread gets the reservation the program file names.
constexpr size_t kSystemThreadStack = size_t{1} << 20;

/// What starting a thread changes of its maker's thread meanwhile.
struct SystemThreadStart {
  alignas(8) unsigned char saved[128];
};

/// Before a thread is made: the stack above made every new thread's, and,
/// where the system has signals, the termination signals
/// (platform/posix/termination_signals-posix.h) blocked on the maker, so that
/// the new thread inherits them blocked and their handler runs on the main
/// thread only.
void system_thread_start_begin(SystemThreadStart* start);
/// After: the maker's signal mask as it was.
void system_thread_start_end(SystemThreadStart* start);

#endif  // FYLOX_PLATFORM_SYSTEM_THREADS_H_

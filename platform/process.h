#ifndef FYLOX_PLATFORM_PROCESS_H_
#define FYLOX_PLATFORM_PROCESS_H_

#include <cstdint>

/// What the process needs in place before it shows or opens anything.
///
/// Started from a script with a standard stream closed (`>&-`), the first
/// file the program opens would take that stream's number, and text meant
/// for the stream would go into the file; each closed one is therefore held
/// by a descriptor on which every write fails. A reader that goes away (a
/// pipe into `head`) must not end the run either: a write to it fails
/// instead, and the run goes on to write its reports. A file-size limit
/// makes a write fail rather than end the process.
void process_start();

/// Raises the process's own limit of files open at once as far as the
/// system lets it (the soft limit to the hard one), and returns the limit
/// now: a large number where the system sets no such limit.
long raise_open_file_limit();

/// The largest file the process may write, in bytes (`ulimit -f`); -1
/// where there is no such limit.
int64_t process_file_size_limit();

#endif  // FYLOX_PLATFORM_PROCESS_H_

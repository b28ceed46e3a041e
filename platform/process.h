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

/// How many descriptor numbers below `limit` are free now, for files the
/// process has yet to open: counted from the lowest, no further than
/// `enough`, so that a high limit is not gone through to its end. Numbers
/// the process was started with (a parent's descriptors it did not close)
/// are taken as its own are. `enough` where the system sets no such limit.
long free_descriptors(long limit, long enough);

/// The least open-file limit that leaves `count` descriptor numbers free
/// for files the process has yet to open: one past the `count`-th number
/// that no descriptor holds now, whatever the limit is now. `count` where
/// the system sets no such limit.
long open_file_limit_for(long count);

/// The largest file the process may write, in bytes (`ulimit -f`); -1
/// where there is no such limit.
int64_t process_file_size_limit();

#endif  // FYLOX_PLATFORM_PROCESS_H_

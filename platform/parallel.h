#ifndef FYLOX_PLATFORM_PARALLEL_H_
#define FYLOX_PLATFORM_PARALLEL_H_

#include <cstddef>

/// Work spread over several processors: the page cache serves several
/// readers at once, and a disk takes several flushes at once, far faster
/// than one after the other. The threads are the system's own (this
/// platform layer's), started for one piece of work and gone when it is
/// done, so nothing outlives it.

/// How many processors this process may run on; at least 1.
int parallel_processor_count();

/// Runs `work(context, index)` once for each index from 0 to `count` - 1,
/// on up to `threads` threads, the calling one among them, and returns
/// once every index is done. Indexes are taken in increasing order, one at
/// a time, by whichever thread is free. With one thread, or where no thread
/// can be started, the calling thread does them all in order.
void parallel_for(size_t count, int threads,
                  void (*work)(void* context, size_t index), void* context);

#endif  // FYLOX_PLATFORM_PARALLEL_H_

#ifndef FYLOX_PLATFORM_PARALLEL_H_
#define FYLOX_PLATFORM_PARALLEL_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

/// Work spread over several processors: the page cache serves several
/// readers at once, and a disk takes several flushes at once, far faster
/// than one after the other. The threads are the standard library's,
/// started as every thread of the program starts (system_threads.h), for
/// one piece of work and gone when it is done, so nothing outlives it.

/// How many processors this process may run on; at least 1.
int parallel_processor_count();

/// Runs `work(context, index)` once for each index from 0 to `count` - 1,
/// on up to `threads` threads, the calling one among them, and returns
/// once every index is done. Indexes are taken in increasing order, one at
/// a time, by whichever thread is free. With one thread, or where no thread
/// can be started, the calling thread does them all in order.
void parallel_for(size_t count, int threads,
                  void (*work)(void* context, size_t index), void* context);

/// The most threads one piece of work starts.
constexpr int kMostThreads = 64;

/// The most pieces published and not yet done; publishing more waits.
constexpr size_t kWorkQueueRing = 256;

/// Work made one piece at a time, each piece done by a thread as soon as it
/// is published while its maker goes on with the next: the board-wide run
/// builds each conference's reports while threads have the disk take the
/// reports built before. Pieces are numbered 0, 1, 2, ... in the order they
/// are published. Threads are started as pieces wait for one, up to the
/// number asked for; where none can be started, the maker does each piece
/// when it waits for it. Its fields are the calls' below, under `lock`.
struct WorkQueue {
  std::mutex lock;
  std::condition_variable ready;  // a piece was published, or the end came
  std::condition_variable done;   // a piece was done
  void (*work)(void* context, size_t piece);
  void* context;
  int most_threads;
  int running;
  int idle;   // threads waiting for a piece
  int woken;  // of them, those woken and not yet awake
  size_t published;
  size_t next;      // the next piece to take
  size_t finished;  // every piece below it is done
  bool stopping;
  bool piece_done[kWorkQueueRing];  // of the pieces from `finished` on
  std::thread threads[kMostThreads];
};

void work_queue_start(WorkQueue* queue, int threads,
                      void (*work)(void* context, size_t piece), void* context);
/// Every piece below `count` may be taken; `count` never goes down.
void work_queue_publish(WorkQueue* queue, size_t count);
/// Returns once `work(context, piece)` has returned for a published piece;
/// its results are then the caller's to read.
void work_queue_wait(WorkQueue* queue, size_t piece);
/// Waits for every published piece and ends the threads.
void work_queue_stop(WorkQueue* queue);

#endif  // FYLOX_PLATFORM_PARALLEL_H_

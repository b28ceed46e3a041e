#include "platform/parallel.h"

#include <atomic>
#include <system_error>

#include "platform/system_threads.h"

// The helpers of parallel.h, the same on every system, on the standard
// library's threads; only their start asks the system (system_threads.h).

namespace {

// Starts `thread` running `run(argument)` as every thread of the program
// starts. The standard library says a thread could not be started only by
// an exception, which is caught here, at its one source: false then, and
// the caller does the work itself.
bool start_thread(std::thread* thread, void (*run)(void*), void* argument) {
  SystemThreadStart start;
  system_thread_start_begin(&start);
  bool started = true;
  try {
    *thread = std::thread(run, argument);
  } catch (const std::system_error&) {
    started = false;
  }
  system_thread_start_end(&start);
  return started;
}

struct Indexes {
  size_t count;
  void (*work)(void* context, size_t index);
  void* context;
  std::atomic<size_t> next;
};

void take_indexes(void* argument) {
  auto* indexes = static_cast<Indexes*>(argument);
  for (;;) {
    const size_t index = indexes->next.fetch_add(1);
    if (index >= indexes->count) return;
    indexes->work(indexes->context, index);
  }
}

}  // namespace

void parallel_for(size_t count, int threads,
                  void (*work)(void* context, size_t index), void* context) {
  Indexes indexes{count, work, context, {0}};
  if (threads > kMostThreads) threads = kMostThreads;
  if (static_cast<size_t>(threads) > count) threads = static_cast<int>(count);
  std::thread started[kMostThreads];
  int running = 0;
  for (int i = 1; i < threads; ++i) {
    if (!start_thread(&started[running], take_indexes, &indexes)) {
      break;  // the threads that did start, and this one, do it all
    }
    ++running;
  }
  take_indexes(&indexes);
  for (int i = 0; i < running; ++i) started[i].join();
}

namespace {

using Held = std::unique_lock<std::mutex>;

bool is_done(const WorkQueue& queue, size_t piece) {
  return piece < queue.finished || (piece - queue.finished < kWorkQueueRing &&
                                    queue.piece_done[piece % kWorkQueueRing]);
}

// Takes the next piece and does it; the lock is held on entry and on
// return, not while the piece is done.
void do_next(WorkQueue* queue, Held& held) {
  const size_t piece = queue->next++;
  held.unlock();
  queue->work(queue->context, piece);
  held.lock();
  queue->piece_done[piece % kWorkQueueRing] = true;
  while (queue->finished < queue->next &&
         queue->piece_done[queue->finished % kWorkQueueRing]) {
    queue->piece_done[queue->finished % kWorkQueueRing] = false;
    ++queue->finished;
  }
  queue->done.notify_all();
}

// Where no thread runs, the one that waits does the work.
void wait_for_done(WorkQueue* queue, Held& held) {
  if (queue->running == 0 && queue->next < queue->published) {
    do_next(queue, held);
  } else {
    queue->done.wait(held);
  }
}

void serve(void* argument) {
  auto* queue = static_cast<WorkQueue*>(argument);
  Held held(queue->lock);
  for (;;) {
    if (queue->next < queue->published) {
      do_next(queue, held);
      continue;
    }
    if (queue->stopping) break;
    ++queue->idle;
    queue->ready.wait(held);
    --queue->idle;
    if (queue->woken > 0) --queue->woken;
  }
}

}  // namespace

void work_queue_start(WorkQueue* queue, int threads,
                      void (*work)(void* context, size_t piece),
                      void* context) {
  const std::lock_guard<std::mutex> held(queue->lock);
  queue->work = work;
  queue->context = context;
  queue->most_threads = threads < kMostThreads ? threads : kMostThreads;
  queue->running = 0;
  queue->idle = 0;
  queue->woken = 0;
  queue->published = 0;
  queue->next = 0;
  queue->finished = 0;
  queue->stopping = false;
  for (bool& done : queue->piece_done) done = false;
}

void work_queue_publish(WorkQueue* queue, size_t count) {
  Held held(queue->lock);
  while (count - queue->finished > kWorkQueueRing) wait_for_done(queue, held);
  queue->published = count;
  // Each piece not yet taken gets a waiting thread not yet woken, else a
  // new thread while there may be more; a piece a woken thread is on its
  // way to needs neither.
  const size_t waiting = queue->published - queue->next;
  for (auto asked = static_cast<size_t>(queue->woken); asked < waiting;
       ++asked) {
    if (queue->idle > queue->woken) {
      ++queue->woken;
      queue->ready.notify_one();
    } else if (queue->running < queue->most_threads &&
               start_thread(&queue->threads[queue->running], serve, queue)) {
      ++queue->running;
    } else {
      break;
    }
  }
}

void work_queue_wait(WorkQueue* queue, size_t piece) {
  Held held(queue->lock);
  while (!is_done(*queue, piece)) wait_for_done(queue, held);
}

void work_queue_stop(WorkQueue* queue) {
  {
    Held held(queue->lock);
    while (queue->running == 0 && queue->next < queue->published) {
      do_next(queue, held);
    }
    queue->stopping = true;
    queue->ready.notify_all();
  }
  for (int i = 0; i < queue->running; ++i) queue->threads[i].join();
}

#include "platform/parallel.h"

#include <atomic>
#include <new>

#include "platform/system_threads.h"

// The helpers of parallel.h, written once over each system's primitives
// (system_threads.h).

namespace {

// The most threads one piece of work starts.
constexpr int kMostThreads = 64;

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
  const SystemThreadStart start{take_indexes, &indexes};
  if (threads > kMostThreads) threads = kMostThreads;
  if (static_cast<size_t>(threads) > count) threads = static_cast<int>(count);
  SystemThread started[kMostThreads];
  int running = 0;
  for (int i = 1; i < threads; ++i) {
    if (!system_thread_start(&started[running], &start)) {
      break;  // the threads that did start, and this one, do it all
    }
    ++running;
  }
  take_indexes(&indexes);
  for (int i = 0; i < running; ++i) system_thread_join(started[i]);
}

namespace {

// The work queue's state, in the storage of its WorkQueue.
struct QueueState {
  SystemLock lock;
  SystemSignal ready;  // a piece was published, or the end came
  SystemSignal done;   // a piece was done
  SystemThreadStart serving;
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
  SystemThread threads[kMostThreads];
};

QueueState* state_of(WorkQueue* queue) {
  static_assert(sizeof(QueueState) <= kWorkQueueStateSize,
                "the queue's state fits its storage");
  return std::launder(reinterpret_cast<QueueState*>(queue->state));
}

bool is_done(const QueueState& state, size_t piece) {
  return piece < state.finished || (piece - state.finished < kWorkQueueRing &&
                                    state.piece_done[piece % kWorkQueueRing]);
}

// Takes the next piece and does it; the lock is held on entry and on
// return, not while the piece is done.
void do_next(QueueState* state) {
  const size_t piece = state->next++;
  system_lock_give(&state->lock);
  state->work(state->context, piece);
  system_lock_take(&state->lock);
  state->piece_done[piece % kWorkQueueRing] = true;
  while (state->finished < state->next &&
         state->piece_done[state->finished % kWorkQueueRing]) {
    state->piece_done[state->finished % kWorkQueueRing] = false;
    ++state->finished;
  }
  system_signal_wake_all(&state->done);
}

// Where no thread runs, the one that waits does the work.
void wait_for_done(QueueState* state) {
  if (state->running == 0 && state->next < state->published) {
    do_next(state);
  } else {
    system_signal_wait(&state->done, &state->lock);
  }
}

void serve(void* argument) {
  auto* state = static_cast<QueueState*>(argument);
  system_lock_take(&state->lock);
  for (;;) {
    if (state->next < state->published) {
      do_next(state);
      continue;
    }
    if (state->stopping) break;
    ++state->idle;
    system_signal_wait(&state->ready, &state->lock);
    --state->idle;
    if (state->woken > 0) --state->woken;
  }
  system_lock_give(&state->lock);
}

}  // namespace

void work_queue_start(WorkQueue* queue, int threads,
                      void (*work)(void* context, size_t piece),
                      void* context) {
  auto* state = new (queue->state) QueueState{};
  system_lock_init(&state->lock);
  system_signal_init(&state->ready);
  system_signal_init(&state->done);
  state->serving = SystemThreadStart{serve, state};
  state->work = work;
  state->context = context;
  state->most_threads = threads < kMostThreads ? threads : kMostThreads;
}

void work_queue_publish(WorkQueue* queue, size_t count) {
  QueueState* state = state_of(queue);
  system_lock_take(&state->lock);
  while (count - state->finished > kWorkQueueRing) wait_for_done(state);
  state->published = count;
  // Each piece not yet taken gets a waiting thread not yet woken, else a
  // new thread while there may be more; a piece a woken thread is on its
  // way to needs neither.
  const size_t waiting = state->published - state->next;
  for (auto asked = static_cast<size_t>(state->woken); asked < waiting;
       ++asked) {
    if (state->idle > state->woken) {
      ++state->woken;
      system_signal_wake_one(&state->ready);
    } else if (state->running < state->most_threads &&
               system_thread_start(&state->threads[state->running],
                                   &state->serving)) {
      ++state->running;
    } else {
      break;
    }
  }
  system_lock_give(&state->lock);
}

void work_queue_wait(WorkQueue* queue, size_t piece) {
  QueueState* state = state_of(queue);
  system_lock_take(&state->lock);
  while (!is_done(*state, piece)) wait_for_done(state);
  system_lock_give(&state->lock);
}

void work_queue_stop(WorkQueue* queue) {
  QueueState* state = state_of(queue);
  system_lock_take(&state->lock);
  while (state->running == 0 && state->next < state->published) {
    do_next(state);
  }
  state->stopping = true;
  system_signal_wake_all(&state->ready);
  system_lock_give(&state->lock);
  for (int i = 0; i < state->running; ++i) {
    system_thread_join(state->threads[i]);
  }
  system_signal_destroy(&state->done);
  system_signal_destroy(&state->ready);
  system_lock_destroy(&state->lock);
  state->~QueueState();
}

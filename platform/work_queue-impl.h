#ifndef FYLOX_PLATFORM_WORK_QUEUE_IMPL_H_
#define FYLOX_PLATFORM_WORK_QUEUE_IMPL_H_

/// The work queue of parallel.h, written once over the few thread
/// primitives each system names differently. `System` gives the types
/// Lock, Signal and Thread, and static functions: init, destroy, take and
/// give (a lock); init, destroy, wait, wake_one and wake_all (a signal,
/// waited for with its lock held); start (a thread running `serve(state)`,
/// false when none could be started) and join.

#include <cstddef>
#include <new>

#include "platform/parallel.h"

namespace work_queue_impl {

constexpr int kMostQueueThreads = 64;

template <typename System>
struct State {
  typename System::Lock lock;
  typename System::Signal ready;  // a piece was published, or the end came
  typename System::Signal done;   // a piece was done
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
  typename System::Thread threads[kMostQueueThreads];
};

template <typename System>
State<System>* state_of(WorkQueue* queue) {
  static_assert(sizeof(State<System>) <= kWorkQueueStateSize,
                "the queue's state fits its storage");
  return std::launder(reinterpret_cast<State<System>*>(queue->state));
}

template <typename System>
bool is_done(const State<System>& state, size_t piece) {
  return piece < state.finished || (piece - state.finished < kWorkQueueRing &&
                                    state.piece_done[piece % kWorkQueueRing]);
}

// Takes the next piece and does it; the lock is held on entry and on
// return, not while the piece is done.
template <typename System>
void do_next(State<System>* state) {
  const size_t piece = state->next++;
  System::give(&state->lock);
  state->work(state->context, piece);
  System::take(&state->lock);
  state->piece_done[piece % kWorkQueueRing] = true;
  while (state->finished < state->next &&
         state->piece_done[state->finished % kWorkQueueRing]) {
    state->piece_done[state->finished % kWorkQueueRing] = false;
    ++state->finished;
  }
  System::wake_all(&state->done);
}

// Where no thread runs, the one that waits does the work.
template <typename System>
void wait_for_done(State<System>* state) {
  if (state->running == 0 && state->next < state->published) {
    do_next(state);
  } else {
    System::wait(&state->done, &state->lock);
  }
}

template <typename System>
void serve(State<System>* state) {
  System::take(&state->lock);
  for (;;) {
    if (state->next < state->published) {
      do_next(state);
      continue;
    }
    if (state->stopping) break;
    ++state->idle;
    System::wait(&state->ready, &state->lock);
    --state->idle;
    if (state->woken > 0) --state->woken;
  }
  System::give(&state->lock);
}

template <typename System>
void start(WorkQueue* queue, int threads,
           void (*work)(void* context, size_t piece), void* context) {
  auto* state = new (queue->state) State<System>{};
  System::init(&state->lock);
  System::init(&state->ready);
  System::init(&state->done);
  state->work = work;
  state->context = context;
  state->most_threads =
      threads < kMostQueueThreads ? threads : kMostQueueThreads;
}

template <typename System>
void publish(WorkQueue* queue, size_t count) {
  State<System>* state = state_of<System>(queue);
  System::take(&state->lock);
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
      System::wake_one(&state->ready);
    } else if (state->running < state->most_threads &&
               System::start(&state->threads[state->running], state)) {
      ++state->running;
    } else {
      break;
    }
  }
  System::give(&state->lock);
}

template <typename System>
void wait(WorkQueue* queue, size_t piece) {
  State<System>* state = state_of<System>(queue);
  System::take(&state->lock);
  while (!is_done(*state, piece)) wait_for_done(state);
  System::give(&state->lock);
}

template <typename System>
void stop(WorkQueue* queue) {
  State<System>* state = state_of<System>(queue);
  System::take(&state->lock);
  while (state->running == 0 && state->next < state->published) {
    do_next(state);
  }
  state->stopping = true;
  System::wake_all(&state->ready);
  System::give(&state->lock);
  for (int i = 0; i < state->running; ++i) System::join(state->threads[i]);
  System::destroy(&state->done);
  System::destroy(&state->ready);
  System::destroy(&state->lock);
  state->~State<System>();
}

}  // namespace work_queue_impl

#endif  // FYLOX_PLATFORM_WORK_QUEUE_IMPL_H_

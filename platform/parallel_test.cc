#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

constexpr size_t kPieces = 600;  // more than the ring holds at once

struct Pieces {
  std::array<std::atomic<int>, kPieces> times_done{};
  std::array<size_t, kPieces> result{};  // written by the piece, unlocked
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  bool slow = false;
};

void do_piece(void* context, size_t piece) {
  auto* pieces = static_cast<Pieces*>(context);
  const int now = ++pieces->running;
  int most = pieces->most_running.load();
  while (now > most && !pieces->most_running.compare_exchange_weak(most, now)) {
  }
  if (pieces->slow) std::this_thread::yield();
  pieces->result[piece] = piece * 3 + 1;
  ++pieces->times_done[piece];
  --pieces->running;
}

struct QueueCase {
  int threads;
  bool slow;
};

class WorkQueueTest : public testing::TestWithParam<QueueCase> {};

// Every piece is done once, its results are there when the wait for it
// returns, in whatever order the maker waits, and no more threads run than
// were asked for; with none, the maker does the work as it waits.
TEST_P(WorkQueueTest, DoesEachPieceOnceAndWaitsForIt) {
  Pieces pieces;
  pieces.slow = GetParam().slow;
  WorkQueue queue;
  work_queue_start(&queue, GetParam().threads, do_piece, &pieces);
  for (size_t published = 1; published <= kPieces; ++published) {
    work_queue_publish(&queue, published);
    // Waits now and then, for a piece well behind the newest.
    if (published % 7 == 0) {
      const size_t piece = published / 2;
      work_queue_wait(&queue, piece);
      EXPECT_EQ(pieces.result[piece], piece * 3 + 1);
      EXPECT_EQ(pieces.times_done[piece].load(), 1);
    }
  }
  work_queue_wait(&queue, kPieces - 1);
  EXPECT_EQ(pieces.result[kPieces - 1], (kPieces - 1) * 3 + 1);
  work_queue_stop(&queue);
  for (size_t i = 0; i < kPieces; ++i) {
    ASSERT_EQ(pieces.times_done[i].load(), 1) << "piece " << i;
    ASSERT_EQ(pieces.result[i], i * 3 + 1) << "piece " << i;
  }
  EXPECT_LE(pieces.most_running.load(),
            GetParam().threads > 0 ? GetParam().threads : 1);
}

// Stopping does what was published and never waited for.
TEST_P(WorkQueueTest, StopFinishesEveryPublishedPiece) {
  Pieces pieces;
  pieces.slow = GetParam().slow;
  WorkQueue queue;
  work_queue_start(&queue, GetParam().threads, do_piece, &pieces);
  work_queue_publish(&queue, 40);
  work_queue_stop(&queue);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(pieces.times_done[i].load(), 1);
  EXPECT_EQ(pieces.times_done[40].load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkQueueTest,
                         testing::Values(QueueCase{0, false},
                                         QueueCase{1, true},
                                         QueueCase{4, false},
                                         QueueCase{32, true}));

}  // namespace

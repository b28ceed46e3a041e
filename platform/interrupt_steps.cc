// The steps under way, named for the handler: a report's rewrite on a disk
// that has stalled can keep a request to end the program waiting, and the
// handler then says which report it waits for. Steps run on several
// threads at once and the handler reads the table in the middle of any of
// them, so a slot is claimed by compare-and-swap and filled in before it is
// marked as under way.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/file.h"
#include "platform/interrupt_line.h"
#include "platform/log_file.h"
#include "platform/system_interrupt.h"

namespace {

struct Described {
  InterruptStepKind kind;
  char name[256];  // the report's last part, cut to fit
  // 0 free, 1 claimed by a thread filling it in, 2 a step under way.
  std::atomic<int> state;
};
static_assert(std::atomic<int>::is_always_lock_free, "a handler reads it");
// More than the threads that take steps at once: the main thread, the
// opener and the placing threads.
constexpr int kMostDescribed = 64;
Described g_described[kMostDescribed];

// Steps under way on every thread, and whether a request to end came.
// Begun only after the count is raised and the request found absent; the
// handler notes the request before it waits for the count to fall, so one
// of the two always sees the other.
std::atomic<int> g_steps{0};
std::atomic<int> g_arrived{0};

}  // namespace

int interrupt_describe_step(InterruptStepKind kind, const char* name) {
  if (name == nullptr) return -1;
  for (int slot = 0; slot < kMostDescribed; ++slot) {
    Described& entry = g_described[slot];
    int free = 0;
    if (!entry.state.compare_exchange_strong(free, 1)) continue;
    entry.kind = kind;
    const char* last = path_last_part(name);
    const size_t length = std::min(std::strlen(last), sizeof entry.name - 1);
    std::memcpy(entry.name, last, length);
    entry.name[length] = '\0';
    entry.state.store(2);
    return slot;
  }
  return -1;
}

void interrupt_forget_step(int slot) {
  if (slot >= 0 && slot < kMostDescribed) g_described[slot].state.store(0);
}

bool interrupt_step_under_way(InterruptStepKind* kind, char* room,
                              size_t room_size) {
  for (const Described& entry : g_described) {
    if (entry.state.load() != 2) continue;
    *kind = entry.kind;
    const size_t length = std::min(std::strlen(entry.name), room_size - 1);
    std::memcpy(room, entry.name, length);
    room[length] = '\0';
    // A slot given up and taken again meanwhile was read half new: the
    // name is then another step's, still one under way or just ended.
    return true;
  }
  return false;
}

namespace {

// A line of the handler's own, in the log file first.
void say(const char* text, size_t length, bool last) {
  log_file_on_interrupt_text(text, length);
  terminal_on_interrupt_text(text, length, last);
}

// The wait for the steps under way on other threads; false when a second
// request gave it up.
bool wait_for_steps(const char* request, const InterruptWaitCalls& calls,
                    bool* told) {
  const int64_t tell_at =
      calls.milliseconds_now() + kInterruptToldWaitMilliseconds;
  char name[256];
  bool named = false;
  char text[kInterruptTextSize];
  while (g_steps.load() != 0) {
    if (!*told && calls.milliseconds_now() >= tell_at) {
      InterruptStepKind kind = InterruptStepKind::kReplacement;
      named = interrupt_step_under_way(&kind, name, sizeof name);
      const size_t length =
          interrupt_waiting_text(request, kind, named ? name : nullptr, text);
      // Without its words (a test's console) the interrupt line waits for
      // the end.
      if (length > 0) {
        say(text, length, false);
        *told = true;
      }
    }
    char room[32];
    const char* second =
        *told ? calls.second_request(room, sizeof room) : nullptr;
    if (second != nullptr) {
      say(text, interrupt_given_up_text(second, named ? name : nullptr, text),
          true);
      return false;
    }
    calls.pause();
  }
  return true;
}

// The last line after a wait that ended by itself. In the log file first:
// it is written at once, while a terminal nobody reads may keep the
// handler waiting.
void say_end(const char* request, bool told) {
  if (told) {
    terminal_on_interrupt_text("", 0, true);
    return;
  }
  log_file_on_interrupt(request);
  terminal_on_interrupt(request);
}

}  // namespace

bool interrupt_count_step(InterruptStep* step, InterruptStepKind kind,
                          const char* name) {
  step->described = interrupt_describe_step(kind, name);
  g_steps.fetch_add(1);
  if (g_arrived.load() == 0) return true;
  interrupt_uncount_step(step);
  return false;
}

void interrupt_uncount_step(InterruptStep* step) {
  g_steps.fetch_sub(1);
  interrupt_forget_step(step->described);
}

bool interrupt_arrived() { return g_arrived.load() != 0; }

void interrupt_undo(const char* request, const InterruptWaitCalls& calls) {
  g_arrived.store(1);
  bool told = false;
  const bool waited = wait_for_steps(request, calls, &told);
  // Given up, the step is left running until the process ends: a file it
  // has yet to rename is removed as its name is, or the rename finds it
  // gone; either way no temporary file stays.
  interrupt_remove_registered_files();
  if (waited) say_end(request, told);
}

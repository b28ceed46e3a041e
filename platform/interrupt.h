#ifndef FYLOX_PLATFORM_INTERRUPT_H_
#define FYLOX_PLATFORM_INTERRUPT_H_

#include <cstddef>
#include <cstdint>

/// Being ended from outside must not leave things half done: the terminal
/// in the program's colours, a report's temporary file beside the report,
/// or a report rewritten in place half old and half new. That is each
/// request to end the program that the system lets a program act on: from
/// the keyboard, from another process, or the terminal or console going
/// away.
///
/// The whole protocol between the handler and what it interrupts is here.
/// The handler runs on one thread (on POSIX systems the main one: every
/// other thread the program starts blocks the termination signals; on
/// Windows the thread the system starts for the event). It notes that a request
/// came, so that no step below begins any more on any thread; waits for the
/// steps under way to end; removes the files registered below; resets the
/// terminal, after the last byte drawn; and lets the process end as that
/// request ends it, so that whoever sent it sees the program ended by it.

/// Installs the handlers, once at start; a request the caller chose to
/// ignore (nohup, a background job) stays ignored. Harmless to repeat.
void interrupt_handlers_install();

/// A step that must be finished once begun, before the handler undoes
/// what is unfinished: a temporary file coming into being or taking the
/// report's place, a report rewritten in place. Holds what the thread had
/// held before.
struct InterruptStep {
  alignas(8) unsigned char saved[128];
  int described;  // its slot among the steps the handler can name, or -1
};

/// What a step does, for the handler to say what it waits for.
enum class InterruptStepKind : int {
  kReplacement,  // a report's new file made, put in its place or removed
  kRewrite,      // a report rewritten in place
};

/// Begins a step on the report (or file) named `name` (its last part, or
/// null where none is known); false, with nothing begun, once a request to
/// end has come, so that none begins after it. Meanwhile the request
/// waits: on this thread it is held back, on any other the handler waits
/// for the step, and says which it waits for once that takes a while.
bool interrupt_step_begin(InterruptStep* step, InterruptStepKind kind,
                          const char* name);
void interrupt_step_end(InterruptStep* step);

/// A step for as long as it is in scope, where one may begin (`begun`):
/// the form every system's report replacement takes its steps in.
class InterruptStepScope {
 public:
  explicit InterruptStepScope(
      const char* name = nullptr,
      InterruptStepKind kind = InterruptStepKind::kReplacement)
      : begun_(interrupt_step_begin(&step_, kind, name)) {}
  ~InterruptStepScope() {
    if (begun_) interrupt_step_end(&step_);
  }
  InterruptStepScope(const InterruptStepScope&) = delete;
  InterruptStepScope& operator=(const InterruptStepScope&) = delete;
  bool begun() const { return begun_; }

 private:
  InterruptStep step_;
  bool begun_;
};

/// Whether a request to end has come: nothing new is written after it.
bool interrupt_arrived();

/// Registers a file for the handler to remove (`name` in the directory the
/// system's `directory` handle names, or a whole path where the system
/// takes none); its slot, or -1 when every slot is taken. Both calls are
/// made within a step, so that the file exists exactly while registered.
int interrupt_register_file(intptr_t directory, const char* name);
void interrupt_unregister_file(int slot);

/// How long the handler waits for the steps under way before it says what
/// it waits for; a second request after that gives up the wait.
constexpr int kInterruptToldWaitMilliseconds = 2000;

/// The terminal's part, run inside the handler, so only calls that are
/// safe there: what is gathered, then the interrupt line with `request`,
/// the request's name ("SIGTERM"), then the colours' reset (written once,
/// in platform/interrupt_line.cc, over terminal_on_interrupt_text).
void terminal_on_interrupt(const char* request);

/// The same with a line of the handler's own, `length` bytes of code page
/// 437 console text (platform/interrupt_line.h), on a row or line of its
/// own; the colours' reset only when `last`. The handler's next line (or
/// an empty one, `length` 0, with only the reset) follows it.
void terminal_on_interrupt_text(const char* text, size_t length, bool last);

#endif  // FYLOX_PLATFORM_INTERRUPT_H_

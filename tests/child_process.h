#ifndef FYLOX_TESTS_CHILD_PROCESS_H_
#define FYLOX_TESTS_CHILD_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

/// Runs code in a child process the way a sysop's shell or a scheduler
/// would, and collects everything it wrote.

struct ChildOutcome {
  int exit_code = -1;     // when it exited
  int signal_number = 0;  // when a signal ended it
  std::string terminal;   // what reached the pseudo-terminal
  std::string standard_output;
  std::string standard_error;
};

/// Where the child's standard output goes when it runs on a terminal.
enum class StandardOutput { kTerminal, kPipe };

/// Runs `argv` in `directory` as a scheduled job would: a new session with no
/// controlling terminal, standard input from /dev/null, standard output and
/// standard error to separate pipes.
ChildOutcome run_detached(const std::vector<std::string>& argv,
                          const std::string& directory = ".");

/// run_detached for a child that may write nothing for up to
/// `quiet_seconds` before it counts as hung (POSIX).
ChildOutcome run_detached_slow(const std::vector<std::string>& argv,
                               const std::string& directory, int quiet_seconds);

/// Runs `argv` on a new pseudo-terminal of `columns` by `rows`, which becomes
/// its controlling terminal, standard input and standard error. A child
/// that writes nothing for `quiet_seconds` is taken as hung and killed.
ChildOutcome run_on_terminal(const std::vector<std::string>& argv, int columns,
                             int rows, StandardOutput output,
                             const std::string& directory = ".",
                             int quiet_seconds = 10);

/// Runs `body` in a forked child with the slave side of a new
/// pseudo-terminal; the child exits with status 0 if `body` returns.
ChildOutcome run_function_on_terminal(void (*body)(int terminal_fd),
                                      int columns = 80, int rows = 25);

/// Runs `body` in a forked child whose current directory is `directory`,
/// so that a test of what is relative to the current directory leaves this
/// process's where it is. `standard_output` is what `body` returned;
/// `exit_code` 0 once it returned, 2 when `directory` could not be entered.
ChildOutcome run_function_in_directory(
    const std::string& directory, const std::function<std::string()>& body);

/// A child whose console the test reads while it runs, so that it can act
/// at a known point: a child whose console text is left unread stops once
/// the pipe or terminal holding it is full.
/// A child that is still running when its test ends (a failed assertion
/// returns early) is killed and reaped, so that none is left behind
/// blocked on its console.
struct RunningChild {
  RunningChild() = default;
  RunningChild(RunningChild&& other) noexcept;
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild();
  int pid = -1;
  int console = -1;      // standard error, or the terminal's master side
  int output = -1;       // standard output, when it is a pipe of its own
  ChildOutcome outcome;  // what was read so far
};

/// Starts `argv` as run_detached does, with standard error through a pipe
/// of one page: the child stops once about a page of console text is
/// unread.
RunningChild start_detached(const std::vector<std::string>& argv,
                            const std::string& directory);

/// Starts `argv` on a new 80 by 25 pseudo-terminal, standard output
/// included; the terminal holds about 20 KB of unread output.
RunningChild start_on_terminal(const std::vector<std::string>& argv,
                               const std::string& directory);

/// Reads the child's console until `text` has appeared; false when the
/// console ended first.
bool read_console_until(RunningChild& child, const std::string& text);

/// Reads all that is left and reaps the child; after it, the child is no
/// longer running.
ChildOutcome finish(RunningChild& child);

/// run_detached, with the child running as user and group `id` (the
/// superuser may do this; permissions then apply to it as to anyone).
ChildOutcome run_detached_as(const std::vector<std::string>& argv,
                             const std::string& directory, unsigned id);

#endif  // FYLOX_TESTS_CHILD_PROCESS_H_

#ifndef FYLOX_TESTS_CHILD_PROCESS_H_
#define FYLOX_TESTS_CHILD_PROCESS_H_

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

/// Runs `argv` on a new pseudo-terminal of `columns` by `rows`, which becomes
/// its controlling terminal, standard input and standard error.
ChildOutcome run_on_terminal(const std::vector<std::string>& argv, int columns,
                             int rows, StandardOutput output,
                             const std::string& directory = ".");

/// Runs `body` in a forked child with the slave side of a new
/// pseudo-terminal; the child exits with status 0 if `body` returns.
ChildOutcome run_function_on_terminal(void (*body)(int terminal_fd),
                                      int columns = 80, int rows = 25);

#endif  // FYLOX_TESTS_CHILD_PROCESS_H_

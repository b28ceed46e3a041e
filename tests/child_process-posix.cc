/*
 * Starts child processes on pipes or pseudo-terminals and gathers their output and exit status
 * into a ChildOutcome. The functions that run a child to its end fork it, close the parent's copy
 * of the far end, and hand the descriptors with their target strings to collect(). The start
 * functions instead return a RunningChild that owns the process and its descriptors;
 * read_console_until() may then be called on it any number of times before finish() passes the
 * rest to collect(). A RunningChild dropped before finish() is cleaned up by its destructor.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// How long a child may write nothing before it counts as hung.
constexpr int kQuietMs = 10000;

// Reads every descriptor until it ends (EOF, or EIO once a terminal's last
// slave closes), then reaps the child; a child silent for `quiet_ms` is
// taken as hung and killed.
void collect(pid_t pid, std::vector<std::pair<int, std::string*>> sources,
             ChildOutcome& outcome, int quiet_ms = kQuietMs) {
  // The wait starts afresh on each pass and output from any source ends it, so the limit is on
  // silence, not on total running time.
  while (!sources.empty()) {
    std::vector<pollfd> fds;
    for (const auto& s : sources) fds.push_back({s.first, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), quiet_ms) <= 0) break;  // hung child
    // fds[i] and sources[i] describe the same descriptor. Going from the last to the first keeps
    // that true after an erase, which shifts only entries already visited.
    for (size_t i = fds.size(); i-- > 0;) {
      // A hangup is reported in revents though only POLLIN was asked for, so a closed writer also
      // leads to the read below, which then sees the end.
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sources[i].second->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        sources.erase(sources.begin() + static_cast<long>(i));
      }
    }
  }
  for (const auto& s : sources) ::close(s.first);
  int status = 0;
  // Sources are left over only when the loop broke off early; the kill keeps waitpid from waiting
  // on a child that may never exit.
  if (!sources.empty()) ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A killed child keeps exit_code at -1 and gets signal_number 9; one that exits with 3 gets
  // exit_code 3 and keeps signal_number 0.
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal_number = WTERMSIG(status);
}

[[noreturn]] void exec_or_die(const std::vector<std::string>& argv,
                              const std::string& directory) {
  // The directory is entered before execv, so a relative program path is resolved from there;
  // execv does not search PATH. Status 126 means the directory could not be entered, 127 that the
  // program could not be started.
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Starts `argv` in a new session without a terminal, standard input from
// /dev/null, standard output and error to the pipes `out` and `err` (whose
// writing ends the parent then closes), as user and group `id` unless that
// is ~0u.
pid_t fork_detached(const std::vector<std::string>& argv,
                    const std::string& directory, int out[2], int err[2],
                    unsigned id) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    // The user is changed last, because once setuid has given up the superuser's rights the group
    // calls would be refused. Status 125 marks a failure here.
    if (id != ~0u && (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 ||
                      ::setuid(id) != 0)) {
      ::_exit(125);
    }
    // The change of identity comes first, so the directory and the program must be accessible to
    // `id`.
    exec_or_die(argv, directory);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Had the parent kept its writing ends, the pipes would never reach end of file and collect()
  // would run into its silence limit.
  return pid;
}

}  // namespace

ChildOutcome run_detached(const std::vector<std::string>& argv,
                          const std::string& directory) {
  return run_detached_as(argv, directory, ~0u);
}

namespace {

ChildOutcome detached_run(const std::vector<std::string>& argv,
                          const std::string& directory, unsigned id,
                          int quiet_ms) {
  ChildOutcome outcome;
  int out[2], err[2];
  // The untouched outcome, with exit_code -1 and no signal, tells a child that was never started
  // from one that exited, whose status is 0 to 255.
  if (::pipe(out) != 0 || ::pipe(err) != 0) return outcome;
  const pid_t pid = fork_detached(argv, directory, out, err, id);
  collect(
      pid,
      {{out[0], &outcome.standard_output}, {err[0], &outcome.standard_error}},
      outcome, quiet_ms);
  return outcome;
}

}  // namespace

ChildOutcome run_detached_as(const std::vector<std::string>& argv,
                             const std::string& directory, unsigned id) {
  return detached_run(argv, directory, id, kQuietMs);
}

ChildOutcome run_detached_slow(const std::vector<std::string>& argv,
                               const std::string& directory,
                               int quiet_seconds) {
  return detached_run(argv, directory, ~0u, quiet_seconds * 1000);
}

ChildOutcome run_on_terminal(const std::vector<std::string>& argv, int columns,
                             int rows, StandardOutput output,
                             const std::string& directory, int quiet_seconds) {
  ChildOutcome outcome;
  int out[2] = {-1, -1};
  if (output == StandardOutput::kPipe && ::pipe(out) != 0) return outcome;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int master = -1;
  std::fflush(nullptr);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // Only standard output is moved to the pipe; standard input and standard error stay on the
    // terminal, so error text lands in outcome.terminal.
    if (output == StandardOutput::kPipe) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
    }
    exec_or_die(argv, directory);
  }
  std::vector<std::pair<int, std::string*>> sources = {
      {master, &outcome.terminal}};
  if (output == StandardOutput::kPipe) {
    ::close(out[1]);
    sources.push_back({out[0], &outcome.standard_output});
  }
  collect(pid, sources, outcome, quiet_seconds * 1000);
  return outcome;
}

ChildOutcome run_function_on_terminal(void (*body)(int terminal_fd),
                                      int columns, int rows) {
  ChildOutcome outcome;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int master = -1, slave = -1;
  // Unlike forkpty, this leaves the child in the parent's session with its standard streams
  // unchanged; the terminal is reached only through the descriptor given to `body`.
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return outcome;
  // The child inherits unwritten standard output; it must not repeat it.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    body(slave);
    std::exit(0);  // exit(), not _exit(): exit handlers are under test too
  }
  ::close(slave);
  collect(pid, {{master, &outcome.terminal}}, outcome);
  return outcome;
}

ChildOutcome run_function_in_directory(
    const std::string& directory, const std::function<std::string()>& body) {
  ChildOutcome outcome;
  int ends[2];
  if (::pipe(ends) != 0) return outcome;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    if (::chdir(directory.c_str()) != 0) ::_exit(2);
    const std::string result = body();
    // A write may take only part of the text: if 4096 of 5000 bytes go out, the next pass sends
    // the remaining 904. An empty result skips the loop and still exits with 0.
    for (size_t at = 0; at < result.size();) {
      const ssize_t n =
          ::write(ends[1], result.data() + at, result.size() - at);
      if (n <= 0) ::_exit(3);
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  collect(pid, {{ends[0], &outcome.standard_output}}, outcome);
  return outcome;
}

RunningChild::RunningChild(RunningChild&& other) noexcept
    : pid(other.pid),
      console(other.console),
      output(other.output),
      outcome(std::move(other.outcome)) {
  // Ownership moves with the numbers; otherwise the destructor of `other` would kill the child and
  // close descriptors now held here.
  other.pid = other.console = other.output = -1;
}

RunningChild::~RunningChild() {
  // The test matters because kill with a pid of -1 signals every process the caller may signal.
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (console >= 0) ::close(console);
  if (output >= 0) ::close(output);
}

RunningChild start_detached(const std::vector<std::string>& argv,
                            const std::string& directory) {
  RunningChild child;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return child;
  ::fcntl(err[1], F_SETPIPE_SZ, 4096);
  const pid_t pid = fork_detached(argv, directory, out, err, ~0u);
  child.pid = pid;
  child.console = err[0];
  child.output = out[0];
  return child;
}

RunningChild start_on_terminal(const std::vector<std::string>& argv,
                               const std::string& directory) {
  // `output` stays -1, which is how read_console_until() and finish() recognise a child on a
  // terminal.
  RunningChild child;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  std::fflush(nullptr);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) exec_or_die(argv, directory);
  child.pid = pid;
  child.console = master;
  return child;
}

bool read_console_until(RunningChild& child, const std::string& text) {
  std::string& seen =
      child.output < 0 ? child.outcome.terminal : child.outcome.standard_error;
  // The search covers text kept from earlier calls, so a text already seen succeeds without
  // reading, and one split across two reads is still found. Ten seconds of silence also give
  // false.
  while (seen.find(text) == std::string::npos) {
    pollfd fd{child.console, POLLIN, 0};
    if (::poll(&fd, 1, kQuietMs) <= 0) return false;
    char buffer[256];  // small reads: stop soon after the text
    const ssize_t n = ::read(child.console, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

ChildOutcome finish(RunningChild& child) {
  ChildOutcome& outcome = child.outcome;
  std::vector<std::pair<int, std::string*>> sources;
  if (child.output < 0) {
    sources.push_back({child.console, &outcome.terminal});
  } else {
    sources.push_back({child.console, &outcome.standard_error});
    sources.push_back({child.output, &outcome.standard_output});
  }
  collect(child.pid, sources, outcome);
  // collect() closed the descriptors and reaped the child.
  child.pid = child.console = child.output = -1;
  // With these at -1 the destructor leaves alone any process or descriptor that has since been
  // given the same number.
  return outcome;
}

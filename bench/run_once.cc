// run_once: runs a command once and prints its wall time, CPU time (user +
// system, seconds) and peak resident memory (KiB), as the kernel accounts
// them for the finished child:
//
//   run_once [--log FILE | --pty] [--dir DIR] [--evict FILE] -- COMMAND ...
//
// --log sends standard output and standard error to FILE with no
// controlling terminal, as a scheduled job runs; --pty runs the command on a
// new pseudo-terminal whose output is read and discarded, as a sysop's
// terminal would draw it. Without either, output goes to /dev/null.
// --evict drops FILE from the page cache before the run, for a cold one.

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void exec_command(const char* directory, char** command) {
  if (directory != nullptr && ::chdir(directory) != 0) _exit(126);
  ::execvp(command[0], command);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = nullptr;
  const char* directory = nullptr;
  bool pty = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log = argv[++i];
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      directory = argv[++i];
    } else if (std::strcmp(argv[i], "--evict") == 0 && i + 1 < argc) {
      // Out of the page cache first, for a run on a cold cache.
      const int file = ::open(argv[++i], O_RDONLY);
      if (file < 0 || ::fdatasync(file) != 0 ||
          ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) != 0) {
        std::perror(argv[i]);
        return 1;
      }
      ::close(file);
    } else if (std::strcmp(argv[i], "--pty") == 0) {
      pty = true;
    } else {
      break;
    }
  }
  if (i + 1 >= argc || std::strcmp(argv[i], "--") != 0) {
    std::fputs(
        "usage: run_once [--log FILE | --pty] [--dir DIR] [--evict FILE] -- "
        "COMMAND...\n",
        stderr);
    return 2;
  }
  char** command = argv + i + 1;

  const double start = now();
  pid_t pid;
  int master = -1;
  if (pty) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);  // the reports' console is the terminal
      exec_command(directory, command);
    }
  } else {
    pid = ::fork();
    if (pid == 0) {
      ::setsid();
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = log != nullptr
                          ? ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644)
                          : ::open("/dev/null", O_WRONLY);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      exec_command(directory, command);
    }
  }
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (master >= 0) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO once the child's side is closed
    }
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double wall = now() - start;
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec) * 1e-6 +
                     static_cast<double>(usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
  std::printf("%.6f %.6f %ld %d\n", wall, cpu, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}

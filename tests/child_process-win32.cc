// Child processes on Windows: a scheduled job's way of running the program,
// without a console, its standard output and standard error each through a
// pipe of its own.

#include <windows.h>

#include "tests/child_process.h"

namespace {

// One argument quoted as the C runtime splits a command line back.
std::string quoted(const std::string& argument) {
  // An empty argument is quoted too, or it would vanish from the command line. Backslashes alone
  // need no quoting: the runtime takes them literally unless a double quote follows.
  if (!argument.empty() &&
      argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, plus one to escape the quote itself: one backslash
    // and a quote become three backslashes and a quote.
    if (c == '"')
      out.append(2 * backslashes + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

struct Reader {
  HANDLE pipe;
  std::string* text;
};

DWORD WINAPI read_all(void* argument) {
  Reader* reader = static_cast<Reader*>(argument);
  char buffer[4096];
  DWORD n = 0;
  // ReadFile fails once the pipe is drained and no write handle is open, which is why run_detached
  // closes its own copies after starting the child.
  while (::ReadFile(reader->pipe, buffer, sizeof buffer, &n, nullptr) &&
         n > 0) {
    reader->text->append(buffer, n);
  }
  return 0;
}

}  // namespace

ChildOutcome run_detached(const std::vector<std::string>& argv,
                          const std::string& directory) {
  ChildOutcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    return outcome;
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                              OPEN_EXISTING, 0, nullptr);

  std::string command_line;
  for (const std::string& argument : argv) {
    if (!command_line.empty()) command_line += ' ';
    command_line += quoted(argument);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  // Wine now and then fails to start a process while its server is busy
  // with the last one; a few tries a tenth of a second apart tell that
  // from a program that cannot be started.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    started = ::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr,
                               TRUE, DETACHED_PROCESS, nullptr,
                               directory == "." ? nullptr : directory.c_str(),
                               &startup, &process);
  }
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  ::CloseHandle(null);
  if (started) {
    Reader out{out_read, &outcome.standard_output};
    Reader err{err_read, &outcome.standard_error};
    HANDLE threads[2] = {
        ::CreateThread(nullptr, 0, read_all, &out, 0, nullptr),
        ::CreateThread(nullptr, 0, read_all, &err, 0, nullptr)};
    ::WaitForMultipleObjects(2, threads, TRUE, 60000);
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    outcome.exit_code = static_cast<int>(code);
    ::CloseHandle(threads[0]);
    ::CloseHandle(threads[1]);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  return outcome;
}

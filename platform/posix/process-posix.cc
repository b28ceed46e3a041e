#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/process.h"

void process_start() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) >= 0) continue;
    // Opened read-only, so that writes to it fail as they did to the
    // closed stream; open() takes the lowest free number, this one.
    const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (held >= 0 && held != descriptor) ::close(held);
  }
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) would otherwise end the process in the
  // middle of a report's write, with no message and its temporary file left
  // behind; ignored, the write fails with EFBIG and is reported like any
  // other failed write.
  ::signal(SIGXFSZ, SIG_IGN);
}

long raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  // The soft limit is the process's own to raise, up to the hard one.
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  constexpr long kMost = 1L << 20;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMost
             ? kMost
             : static_cast<long>(limit.rlim_cur);
}

namespace {

// Whether no descriptor holds `number`: a new one may take it.
bool descriptor_free(long number) {
  return ::fcntl(static_cast<int>(number), F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

long free_descriptors(long limit, long enough) {
  // A new descriptor takes the lowest free number, and none at or past
  // the limit: each number below it that no descriptor holds is room for
  // one. Asking each number in turn needs no /proc and opens nothing.
  long free = 0;
  for (long number = 0; number < limit && free < enough; ++number) {
    if (descriptor_free(number)) ++free;
  }
  return free;
}

long open_file_limit_for(long count) {
  // A number past the limit can be asked as well: it is free unless the
  // process was started holding it.
  long number = 0;
  for (long free = 0; free < count; ++number) {
    if (descriptor_free(number)) ++free;
  }
  return number;
}

int64_t process_file_size_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return -1;
  }
  return limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)
             ? -1
             : static_cast<int64_t>(limit.rlim_cur);
}

#include "platform/posix/termination_signals-posix.h"

#include <cstring>

namespace {

struct NamedSignal {
  int number;
  const char* name;
};

// The signals of fixed number, each where the system has it.
const NamedSignal kNamed[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},
    {SIGTERM, "SIGTERM"},     {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
    {SIGALRM, "SIGALRM"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
    {SIGXCPU, "SIGXCPU"},
#ifdef SIGIO
    {SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGLOST
    {SIGLOST, "SIGLOST"},
#endif
#ifdef SIGEMT
    {SIGEMT, "SIGEMT"},
#endif
};

// The real-time signals, all of which end the process by default; their
// bounds are the C library's (it keeps a few below SIGRTMIN for itself).
bool is_real_time(int signal_number) {
#ifdef SIGRTMIN
  return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX;
#else
  (void)signal_number;
  return false;
#endif
}

}  // namespace

void termination_signals(sigset_t* set) {
  sigemptyset(set);
  for (const NamedSignal& named : kNamed) sigaddset(set, named.number);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    sigaddset(set, number);
  }
#endif
}

bool is_termination_signal(int signal_number) {
  for (const NamedSignal& named : kNamed) {
    if (named.number == signal_number) return true;
  }
  return is_real_time(signal_number);
}

const char* termination_signal_name(int signal_number,
                                    char (&room)[kSignalNameSize]) {
  for (const NamedSignal& named : kNamed) {
    if (named.number == signal_number) return named.name;
  }
  if (!is_real_time(signal_number)) return "a signal";
#ifdef SIGRTMIN
  // "SIGRTMIN+n", without the C library's formatting, which a handler may
  // not call.
  std::memcpy(room, "SIGRTMIN", 8);
  int at = 8;
  const int above = signal_number - SIGRTMIN;
  if (above > 0) {
    room[at++] = '+';
    if (above >= 10) room[at++] = static_cast<char>('0' + above / 10);
    room[at++] = static_cast<char>('0' + above % 10);
  }
  room[at] = '\0';
#endif
  return room;
}

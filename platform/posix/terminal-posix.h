#ifndef FYLOX_PLATFORM_POSIX_TERMINAL_POSIX_H_
#define FYLOX_PLATFORM_POSIX_TERMINAL_POSIX_H_

/// How the console is written to its descriptor.
enum class TerminalMode {
  kScreen,               // a terminal: drawn with colours
  kScreenWithoutColour,  // a terminal, NO_COLOR set: drawn, no colour sent
  kLog,                  // anything else, or TERM=dumb: plain lines
};

/// The mode for descriptor `fd` as it is now and the environment's
/// TERM and NO_COLOR.
TerminalMode terminal_mode_for(int fd);

/// Writes the console to descriptor `fd` in `mode`. terminal_open() calls
/// this with standard error; tests call it with a pseudo-terminal or pipe.
void terminal_open_descriptor(int fd, TerminalMode mode);

#endif  // FYLOX_PLATFORM_POSIX_TERMINAL_POSIX_H_

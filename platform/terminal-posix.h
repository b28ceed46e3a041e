#ifndef FYLOX_PLATFORM_TERMINAL_POSIX_H_
#define FYLOX_PLATFORM_TERMINAL_POSIX_H_

/// Draws on descriptor `fd`: as a colour screen (ANSI sequences) when
/// `screen` is true, else as a plain log. terminal_open() calls this with
/// /dev/tty or standard error; tests call it with a pseudo-terminal or pipe.
void terminal_open_descriptor(int fd, bool screen);

#endif  // FYLOX_PLATFORM_TERMINAL_POSIX_H_

#ifndef FYLOX_CONSOLE_CONSOLE_H_
#define FYLOX_CONSOLE_CONSOLE_H_

#include <cstddef>

#include "console/words.h"
#include "platform/terminal.h"

/// The colour text console every message is shown on.
///
/// It behaves like the PC's colour text screen: a cursor, one current
/// foreground and background colour that stay in effect until set again, and
/// text shown at once at the cursor. Bytes are code page 437. LF moves one
/// line down and keeps the column, CR returns to the first column, BEL rings,
/// BS steps one column left; every other byte is shown as its glyph. No LF is
/// ever turned into CR LF, which is why messages end with "\n\r".

/// The PC colour numbers. Foregrounds are 0 to 15, backgrounds 0 to 7.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

/// What the console draws on. The program uses the platform terminal; a test
/// attaches one that records the calls. Plain function pointers keep the seam
/// as small as its operations: the console's four, and progress texts, which
/// only a screen shows.
struct ConsoleDevice {
  void (*clear)();
  void (*set_foreground)(int colour);
  void (*set_background)(int colour);
  void (*write)(const char* text, size_t length);
  void (*write_data)(const char* text, size_t length);
  void (*write_progress)(const char* text, size_t length);
};

/// Routes all later console output to `device`; null restores the platform
/// terminal.
void console_attach(const ConsoleDevice* device);

/// Whether the console is the platform terminal written as a log (a file,
/// a pipe, a dumb terminal), where lines are kept rather than a screen
/// drawn. An attached device is never one.
bool console_is_log();

/// Whether the whole console goes to a log file as well (the run's --log),
/// which keeps it as a log whatever the console is.
bool console_keeps_log_file();

/// Where the platform's console shows what comes next, for what a screen
/// and a log show differently (the title box, the dated start line): on the
/// terminal and in the log file as a rule, or on one of them alone.
enum class ConsoleShownOn { kEverywhere, kTerminalOnly, kLogFileOnly };
void console_show_on(ConsoleShownOn where);

/// Blanks the whole screen in the current colours and homes the cursor.
void console_clear();

void console_set_foreground(int colour);
void console_set_background(int colour);

/// Formats like printf and writes the text at the cursor in the current
/// colours. Any message the program shows fits whole, whatever path or
/// conference name it carries.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void console_print(const char* format, ...);

/// The console as a writer of the program's own words, piece by piece at
/// the cursor in the current colours, as console_print writes them.
Words console_words();

/// Writes text that comes from the board's data (a conference name, a path)
/// at the cursor: as console_print would on a screen, while a log shows its
/// control bytes as their glyphs, so that it cannot forge a line there.
void console_write_data(const char* text);

/// The line the console ends with when the program is ended from outside:
/// `format` with one "%s" for the name of the request, in `colour`. Given
/// once at start, as it is written from where nothing may be formatted.
void console_set_interrupt_line(int colour, const char* format);
/// The handler's lines while it waits for a step (platform/terminal.h).
void console_set_interrupt_waiting_lines(const InterruptWaitingLines& lines);

/// The line of a run that counts how far it got, `format` with "%d"s after
/// its "%s" for the counts given last, up to four; given once, as above.
void console_set_counted_interrupt_line(const char* format);
void console_count_for_interrupt(const int* counts, int count);

/// Writes a progress text: one that the next one overwrites on the screen.
/// A screen shows it like any other text; a log, which keeps every line,
/// leaves it out.
void console_write_progress(const char* text, size_t length);

#endif  // FYLOX_CONSOLE_CONSOLE_H_

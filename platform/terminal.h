#ifndef FYLOX_PLATFORM_TERMINAL_H_
#define FYLOX_PLATFORM_TERMINAL_H_

#include <cstddef>

/// The system's side of the console: where its text and colours end up.
///
/// The console is written to standard error. When that is a terminal (or a
/// Windows console), it draws there as the PC screen did: colours, clearing,
/// the cursor moving as the console's rules say, standard output on the same
/// screen taken into account. NO_COLOR (set and not empty) keeps the drawing
/// but sends no colour at all. Anywhere else (a file, a pipe, a scheduled
/// job, TERM=dumb) the console is a plain log of UTF-8 lines without
/// progress counters or escape sequences (see platform/text/log_text.h). A
/// console that cannot be written is given up silently.

/// Chooses the device once at start, and makes sure the terminal's colours
/// are back to its defaults when the process returns or calls exit().
void terminal_open();

/// Once the whole console goes to a log file as well (platform/log_file.h),
/// a console that is the plain log gets only what a sysop must read there:
/// the failures and the start line above them (platform/text/log_filter.h),
/// so that a job's mail holds nothing after a good night. A terminal is
/// drawn on as before.
void terminal_show_failures_only();

/// Whether the console is the plain log (chosen by terminal_open; false
/// before it): what only a log needs, such as a dated first line, asks
/// this.
bool terminal_is_log();

/// Resets the terminal's colours to its defaults once anything was drawn,
/// and hands over whatever is still gathered; harmless to repeat.
void terminal_close();

/// Hands over at once what the console gathered. Output is gathered for a
/// moment while no line ends, so that a counter rewritten many times a
/// second costs few writes; whatever else reaches the same screen must
/// first call this.
void terminal_flush();

/// Blanks the screen in the current colours and homes the cursor.
void terminal_clear();

/// Sets the current colours from PC colour numbers (foreground 0 to 15,
/// background 0 to 7).
void terminal_set_foreground(int colour);
void terminal_set_background(int colour);

/// Shows code page 437 text at the cursor with the console's semantics: LF
/// one line down in the same column, CR to the first column, BEL rings, BS one
/// column left, everything else as its glyph; after the last column the
/// cursor is at the start of the next line at once.
void terminal_write(const char* text, size_t length);

/// Text that comes from the board's data (a conference name, a path): on a
/// screen as terminal_write shows it; in a log every byte of it is its
/// glyph, so that it cannot end a line there.
void terminal_write_data(const char* text, size_t length);

/// A progress text, which the next one overwrites: written as terminal_write
/// writes on a screen, left out of a log.
void terminal_write_progress(const char* text, size_t length);

/// The line the console ends with when the program is ended from outside
/// (platform/interrupt.h): `format`, code page 437 text with one "%s" for
/// the request's name, in foreground `colour` where colours are shown. It
/// stands on a row or line of its own after everything shown before, and
/// on a screen the colours are reset after it. Kept as given (up to 127
/// bytes), so that the handler only copies it; harmless to repeat.
void terminal_set_interrupt_line(int colour, const char* format);

/// The interrupt line of a run that counts how far it got: `format` as
/// above, its "%s" followed by "%d"s, each the count at its place (up to
/// four) of the last terminal_count_for_interrupt. Given before the first
/// count; until then, and from a new one given to that count, the line
/// above stands.
void terminal_set_counted_interrupt_line(const char* format);
void terminal_count_for_interrupt(const int* counts, int count);

/// The lines the handler says instead when it waits a while for a step
/// under way (platform/interrupt.h), in the interrupt line's colour, each
/// kept as given: for the rewrite and the replacement of a report, a "%s"
/// for the request's name and then one for the report's; for a step of no
/// known report, one "%s" for the request's name; and the line of a wait
/// given up by a second request, a "%s" for that request's name and one
/// for the report's, or the first alone for a step of no known report.
struct InterruptWaitingLines {
  const char* rewrite;
  const char* replacement;
  const char* unnamed;
  const char* given_up;
  const char* given_up_unnamed;
};
void terminal_set_interrupt_waiting_lines(const InterruptWaitingLines& lines);

/// Tells the terminal that `text` reached its screen another way (standard
/// output on the same terminal), so that it still knows the cursor's column.
/// Text that went anywhere else is ignored.
void terminal_note_standard_output(const char* text, size_t length);

#endif  // FYLOX_PLATFORM_TERMINAL_H_

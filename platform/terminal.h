#ifndef FYLOX_PLATFORM_TERMINAL_H_
#define FYLOX_PLATFORM_TERMINAL_H_

#include <cstddef>

/// The system's side of the console: where its text and colours end up.
///
/// With a terminal the console draws there in colour, even when standard
/// output is redirected, as the PC screen did. Without one (a scheduled job, a
/// detached session) the text goes to standard error as a plain log: glyphs
/// in UTF-8, no escape sequences, so every message is still kept.

/// Chooses the device once at start. Also makes sure the terminal's colours
/// are back to its defaults when the process ends, however it ends: by
/// returning, by exit(), or by SIGINT, SIGTERM or SIGHUP.
void terminal_open();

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

/// Tells the terminal that `text` reached its screen another way (standard
/// output on the same terminal), so that it still knows the cursor's column.
/// Text that went anywhere else is ignored.
void terminal_note_standard_output(const char* text, size_t length);

#endif  // FYLOX_PLATFORM_TERMINAL_H_

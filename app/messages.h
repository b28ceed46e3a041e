#ifndef FYLOX_APP_MESSAGES_H_
#define FYLOX_APP_MESSAGES_H_

/// The console texts that more than one stage shows: the title box drawn at
/// start and the four file failure messages, so every stage words and colours
/// them alike.

/// Clears the console and draws the title box: a light grey area of three
/// rows by 44 columns with a white edge along its top and left, a dark grey
/// shadow along its right and bottom, and the title in black in the middle.
/// Leaves the cursor in the first column of the sixth line and the console in
/// dark grey on black.
void show_banner();

/// "? Error opening file - <path>" in red.
void report_open_error(const char* path);

/// "? Error reading file - <path>" in red: the file opened but lacks what
/// it must hold.
void report_read_error(const char* path);

/// "? Error writing file - <name>" in red: the file could not be written
/// whole, and any earlier file of that name was kept.
void report_write_error(const char* name);

/// "? Error closing file - <name>" in red.
void report_close_error(const char* name);

#endif  // FYLOX_APP_MESSAGES_H_

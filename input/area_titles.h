#ifndef FYLOX_INPUT_AREA_TITLES_H_
#define FYLOX_INPUT_AREA_TITLES_H_

/// The areas file gives file areas their display titles, one DOS text line
/// per code: characters 1 to 4 the code (a shorter code blank-filled to
/// four), character 5 ignored, then the title, of which 35 characters are
/// used. Lines are read into a 256-byte buffer. Only titled areas are counted
/// and listed, so the file is also how the sysop picks the areas a listing
/// shows. One file serves every conference.

#include <cstddef>

#include "input/dos_text.h"
#include "input/input_files.h"
#include "stats/area_table.h"

constexpr unsigned kAreasLineSize = 256;

/// One line as the reader splits it (`length` bytes, its line end
/// included if it has one): the code, its first four characters
/// blank-filled to four, and the title, the rest after the fifth character
/// less the line end; too short a line has an empty one. The title is not
/// yet cut to 35 characters.
struct AreaLine {
  char code[kAreaCodeLength + 1];
  const char* title;
  size_t title_length;
};
AreaLine split_area_line(const char* line, size_t length);

/// Reads the whole areas file of `files` from its start and titles every
/// entry of `table` whose code a line names; a later line for the same code
/// replaces the title. The title leaves out the line end, and only that: a
/// last line without one keeps every character, and a NUL ends the line's
/// text. A line too short to hold a title gives an empty one.
/// Shows nothing: the error number of a read that failed (not merely
/// ended), or 0.
int read_area_titles(RunFiles* files, AreaTable* table);

#endif  // FYLOX_INPUT_AREA_TITLES_H_

#ifndef FYLOX_INPUT_AREA_TITLES_H_
#define FYLOX_INPUT_AREA_TITLES_H_

/// The areas file gives file areas their display titles, one DOS text line
/// per code: characters 1 to 4 the code (a shorter code blank-filled to
/// four), character 5 ignored, then the title, of which 35 characters are
/// used. Lines are read into a 256-byte buffer. Only titled areas are counted
/// and listed, so the file is also how the sysop picks the areas a listing
/// shows. One file serves every conference.

#include <array>
#include <cstddef>
#include <cstdint>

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

/// The areas file read once for a whole run: each code a line names with
/// the title its last line gives it, as read_area_titles leaves it, so that
/// every conference of the run is titled from one reading. The lines are
/// kept in the order read, then sorted by code, the later line of a code
/// after the earlier: the memory touched is that of the file's lines. A
/// file of more distinct codes than the table holds is not kept whole
/// (`complete` is false), and each conference is then titled by reading
/// the file again.
struct AreaTitleTable {
  struct Title {
    uint32_t key;   // the code's four bytes
    uint32_t line;  // of the file, in the order read
    uint8_t length;
    char title[kAreaTitleLength];
  };
  static constexpr size_t kMost = size_t{1} << 17;
  std::array<Title, kMost> titles;  // by key, then line, once read
  size_t count;
  bool complete;
};

/// Reads the areas file of `files` whole into `titles`; the error number of
/// a read that failed, or 0.
int read_area_title_table(RunFiles* files, AreaTitleTable* titles);

/// Titles every entry of `table` whose code the table holds, as
/// read_area_titles would; `titles` must be complete.
void title_areas(const AreaTitleTable& titles, AreaTable* table);

#endif  // FYLOX_INPUT_AREA_TITLES_H_

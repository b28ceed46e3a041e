#ifndef FYLOX_INPUT_CONFERENCE_H_
#define FYLOX_INPUT_CONFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

/// The conference's record in the conference data file: its name, shown on
/// the console, and its list of file-area codes, which becomes the area
/// table. A conference needs at least two areas to be listed.

/// Reads record `conference_number` (a number without a record reads as an
/// empty one), prints the conference's name and appends one entry per code
/// of the list to the area table. Fewer than two codes: "! Too few areas!"
/// on standard output and 1; otherwise 0.
int load_conference(int16_t conference_number);

/// The steps of load_conference, for a caller that shows the record its own
/// way. read_conference_record reads the record as load_conference does;
/// the others then look into it.
void read_conference_record(int16_t conference_number);

/// The name, up to its NUL or the record's end.
const char* conference_name();

/// How many slots the list holds: up to the first empty one, at most all.
size_t conference_slot_count();

/// Slot `slot`'s text as stored, up to its NUL or the slot's end (so up to
/// seven characters, of which an area code keeps four).
std::string_view conference_slot(size_t slot);

/// Appends one area-table entry per slot of the list, as load_conference
/// does.
void append_conference_areas();

#endif  // FYLOX_INPUT_CONFERENCE_H_

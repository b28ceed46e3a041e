#ifndef FYLOX_INPUT_CONFERENCE_H_
#define FYLOX_INPUT_CONFERENCE_H_

#include <cstdint>

/// The conference's record in the conference data file: its name, shown on
/// the console, and its list of file-area codes, which becomes the area
/// table. A conference needs at least two areas to be listed.

/// Reads record `conference_number` (a number without a record reads as an
/// empty one), prints the conference's name and appends one entry per code
/// of the list to the area table. Fewer than two codes: "! Too few areas!"
/// on standard output and 1; otherwise 0.
int load_conference(int16_t conference_number);

#endif  // FYLOX_INPUT_CONFERENCE_H_

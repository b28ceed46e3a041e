#ifndef FYLOX_INPUT_CONFERENCE_H_
#define FYLOX_INPUT_CONFERENCE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/input_files.h"
#include "input/record_layout.h"
#include "platform/file.h"
#include "stats/area_table.h"

/// A conference's record in the conference data file: its name, shown on
/// the console, and its list of file-area codes, which becomes the area
/// table. A conference needs at least two areas to be listed.

/// One record as read. The extra byte after it ends a name that fills the
/// whole record.
struct ConferenceRecord {
  std::array<char, kConferenceRecordSize + 1> bytes;
};

/// How many records the conference data file holds; a short last record
/// counts, as it reads with its missing bytes NUL.
int64_t conference_record_count(File* conference_data);

/// Reads record `conference_number` into `record`. Bytes past the file's
/// end read as NUL, so a number without a record reads as an empty one.
/// False when the read failed (not merely ended), which `error` of the file
/// then tells.
bool read_conference_record(File* conference_data, int16_t conference_number,
                            ConferenceRecord* record);

/// The name, up to its NUL or the record's end.
const char* conference_name(const ConferenceRecord& record);

/// How many slots the list holds: up to the first empty one, at most all.
size_t conference_slot_count(const ConferenceRecord& record);

/// Slot `slot`'s text as stored, up to its NUL or the slot's end (so up to
/// seven characters, of which an area code keeps four).
std::string_view conference_slot(const ConferenceRecord& record, size_t slot);

/// Appends one entry per slot of the list to `table`.
void append_conference_areas(const ConferenceRecord& record, AreaTable* table);

/// The run's step: reads the record from the conference data file of
/// `files`, shows the conference's name and appends its areas to `table`.
/// A read that fails is reported and gives 1; a number without a record
/// is reported on the console and gives 1; fewer than two codes give
/// "! Too few areas!" on standard output and 1; otherwise 0.
int load_conference(RunFiles* files, int16_t conference_number,
                    ConferenceRecord* record, AreaTable* table);

#endif  // FYLOX_INPUT_CONFERENCE_H_

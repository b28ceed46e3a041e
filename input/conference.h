#ifndef FYLOX_INPUT_CONFERENCE_H_
#define FYLOX_INPUT_CONFERENCE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

/// The most conferences a board has: numbers are 16-bit, and only those
/// from 0 up are conferences. Records past them can never be given to a run.
constexpr int64_t kMostConferences = 32768;

/// Of `records` records, how many are conferences a run can be given.
inline int64_t listable_conferences(int64_t records) {
  return records < kMostConferences ? records : kMostConferences;
}

/// What reading one conference found.
struct ConferenceRead {
  int error;             // of a read that failed (not merely ended), or 0
  bool has_record;       // whether the number is one of the file's records
  int64_t record_count;  // the file's records, as read_conference saw them
};

/// Reads record `conference_number` into `record` and its areas, one entry
/// per slot of the list, into `table`, which it empties first. Bytes past
/// the file's end read as NUL, so a number without a record reads as an
/// empty one, and `has_record` says so. Shows nothing: what is said about
/// it is the caller's.
ConferenceRead read_conference(File* conference_data, int16_t conference_number,
                               ConferenceRecord* record, AreaTable* table);

/// Whether a conference of `table`'s areas is listed: it needs two or more.
/// Every mode asks this, so that a run, the board-wide run and the check
/// refuse the same conferences.
bool conference_is_listed(const AreaTable& table);

/// The name, up to its NUL or the record's end.
const char* conference_name(const ConferenceRecord& record);

/// How many slots the list holds: up to the first empty one, at most all.
size_t conference_slot_count(const ConferenceRecord& record);

/// Slot `slot`'s text as stored, up to its NUL or the slot's end (so up to
/// seven characters, of which an area code keeps four).
std::string_view conference_slot(const ConferenceRecord& record, size_t slot);

#endif  // FYLOX_INPUT_CONFERENCE_H_

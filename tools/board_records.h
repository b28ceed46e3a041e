#ifndef FYLOX_TOOLS_BOARD_RECORDS_H_
#define FYLOX_TOOLS_BOARD_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

/// Writes the board's records byte by byte, at the places the program reads
/// them (input/record_layout.h). Shared by the board writer and the tests'
/// fixtures, so that the layout lives in one place.

/// Fills a conference record (kConferenceRecordSize bytes) with `filler`,
/// then puts `name` and a NUL at the name's place (as far as the record
/// goes) and `slots[0..count)` in the area slots, each cut to a slot's 7
/// bytes and NUL-padded; a 7-byte slot has no NUL.
void put_conference_record(char* record, std::string_view name,
                           const std::string_view* slots, size_t count,
                           char filler = '\0');

/// Fills a filebase record (kFilebaseRecordSize bytes) with `filler`, then
/// puts the file size and download count (little-endian) and `code` followed
/// by a NUL, as far as the record goes.
void put_filebase_record(char* record, uint32_t size, uint16_t downloads,
                         std::string_view code, char filler = '\0');

#endif  // FYLOX_TOOLS_BOARD_RECORDS_H_

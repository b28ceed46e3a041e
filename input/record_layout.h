#ifndef FYLOX_INPUT_RECORD_LAYOUT_H_
#define FYLOX_INPUT_RECORD_LAYOUT_H_

#include <cstddef>

/// Where the fields the program reads sit in the board's two record files.
/// Both files are arrays of fixed-size records with little-endian integers;
/// every other byte of a record belongs to the board and is skipped.

/// The conference data file: record n describes conference n.
constexpr size_t kConferenceRecordSize = 2803;
constexpr size_t kConferenceNameOffset = 2;  // NUL-terminated text
constexpr size_t kAreaSlotsOffset = 703;
constexpr size_t kAreaSlotSize = 7;  // a code of up to 6 characters and a NUL
constexpr size_t kAreaSlotCount = 300;
static_assert(kAreaSlotsOffset + kAreaSlotCount * kAreaSlotSize ==
                  kConferenceRecordSize,
              "the slots end the record");

/// The filebase: one record per downloadable file.
constexpr size_t kFilebaseRecordSize = 567;
constexpr size_t kFileSizeOffset = 15;       // 32-bit, unsigned
constexpr size_t kDownloadCountOffset = 45;  // 16-bit, signed
constexpr size_t kFileAreaCodeOffset = 96;   // NUL-terminated text

#endif  // FYLOX_INPUT_RECORD_LAYOUT_H_

#ifndef FYLOX_STATS_RECORD_FIELDS_H_
#define FYLOX_STATS_RECORD_FIELDS_H_

#include <cstdint>

/// The little-endian integers of the board's records (input/record_layout.h
/// says where they sit), read byte by byte so that any processor reads them
/// alike; compilers see one load each.

inline uint32_t read_u32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

inline int16_t read_i16(const unsigned char* at) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(at[0] | static_cast<unsigned>(at[1]) << 8));
}

#endif  // FYLOX_STATS_RECORD_FIELDS_H_

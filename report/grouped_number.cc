/*
 * Turns a 64-bit integer into separated decimal text, built digit by digit in a local buffer and
 * copied out only when it fits whole.
 */
#include "report/grouped_number.h"

#include <cstring>

void format_grouped(char* out, int16_t size, int64_t value, char separator) {
  if (size < 1) return;
  out[0] = '\0';
  if (size < 2) return;

  // Built from the right; unsigned so that the most negative value has a
  // magnitude too.
  char text[kGroupedCapacity];
  size_t at = sizeof text;
  text[--at] = '\0';
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  int digits = 0;
  do {
    // Written before the digit that opens a new group, so a full leading group gets none: 999
    // stays bare.
    if (digits > 0 && digits % 3 == 0) text[--at] = separator;
    text[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (value < 0) text[--at] = '-';

  const size_t length = sizeof text - 1 - at;
  if (length > static_cast<size_t>(size) - 1) return;
  std::memcpy(out, text + at, length + 1);
}

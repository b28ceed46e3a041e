#ifndef FYLOX_REPORT_GROUPED_NUMBER_H_
#define FYLOX_REPORT_GROUPED_NUMBER_H_

#include <cstdint>

/// Numbers as the reports show them: decimal, with the configured separator
/// between groups of three digits ("1,234,567").

/// Room for any 64-bit value: sign, 19 digits, 6 separators and the NUL.
constexpr int16_t kGroupedCapacity = 32;

/// Writes `value` into `out` (`size` bytes), "-" first when negative,
/// `separator` between each group of three digits from the right, whatever
/// character it is. A NUL separator therefore ends the text at the first
/// group. When the text does not fit in `size` - 1 characters, or `size` is
/// below 2, `out` becomes the empty text (nothing is written for a size
/// below 1).
void format_grouped(char* out, int16_t size, int64_t value, char separator);

#endif  // FYLOX_REPORT_GROUPED_NUMBER_H_

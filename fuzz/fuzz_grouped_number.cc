// Grouped numbers, with every separator, size and 64-bit value, against the
// plain rule.

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "report/grouped_number.h"

// Formats one value drawn from the input through format_grouped and compares the buffer with text
// grouped here from std::to_string.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  const char separator = static_cast<char>(fuzz_take(data, size, &at, 1));
  const auto buffer_size = static_cast<int16_t>(fuzz_take(data, size, &at, 2));
  const auto value = static_cast<int64_t>(fuzz_take(data, size, &at, 8));

  std::vector<char> out(buffer_size > 0 ? static_cast<size_t>(buffer_size) : 1,
                        'x');
  format_grouped(out.data(), buffer_size, value, separator);

  // Subtracting in unsigned arithmetic gives 2^63 for the lowest int64_t, where a signed negation
  // would overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
    text += digits[i];
  }
  if (value < 0) text = "-" + text;
  if (buffer_size < 1) {
    FUZZ_CHECK(out[0] == 'x');  // nothing written
    return 0;
  }
  // The text must fit whole with its NUL: 1,234 needs a size of 6, and a size of 5 expects an
  // empty string.
  const std::string expected =
      buffer_size < 2 || text.size() > static_cast<size_t>(buffer_size) - 1
          ? ""
          : text;
  FUZZ_CHECK(std::memchr(out.data(), '\0', out.size()) != nullptr);
  // The separator may itself be NUL, so both sides are cut there; the memcmp below compares the
  // full length.
  FUZZ_CHECK(std::string(out.data()) == c_text(expected));
  if (!expected.empty()) {
    FUZZ_CHECK(std::memcmp(out.data(), expected.data(), expected.size() + 1) ==
               0);
  }
  return 0;
}

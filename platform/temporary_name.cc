/*
 * Builds a temporary's name from a report's name and the caller's random bytes, and takes such
 * names apart by counting back from their end. The cleanup check splits a name first, then matches
 * its report part. No state is kept between calls.
 */
#include "platform/temporary_name.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kTemporaryLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kTemporaryMark[] = ".fylox-";
constexpr size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;

}  // namespace

bool temporary_name(char* out, size_t size, const char* name,
                    const unsigned char (&random)[kTemporaryTail]) {
  char tail[kTemporaryTail + 1];
  for (size_t i = 0; i < kTemporaryTail; ++i) {
    // The remainder by 62 leaves out the closing NUL: 255 gives 7, an 'H'.
    tail[i] = kTemporaryLetters[random[i] % (sizeof kTemporaryLetters - 1)];
  }
  tail[kTemporaryTail] = '\0';
  const size_t length = std::strlen(name);
  const int written = std::snprintf(
      out, size, ".%.*s%s%s",
      static_cast<int>(
          length < kLongestNameInTemporary ? length : kLongestNameInTemporary),
      name, kTemporaryMark, tail);
  // snprintf returns the uncut length, so a name of 19 characters needs a size of 20.
  return written >= 0 && static_cast<size_t>(written) < size;
}

bool temporary_of(const char* name, size_t length, size_t* report) {
  if (length < 2 + kTemporaryMarkLength + kTemporaryTail || name[0] != '.') {
    return false;
  }
  // For ".DIR1.fylox-Ab3XyZ", 18 - 6 - 7 puts the mark at 5.
  const size_t mark = length - kTemporaryTail - kTemporaryMarkLength;
  if (std::memcmp(name + mark, kTemporaryMark, kTemporaryMarkLength) != 0 ||
      std::strspn(name + length - kTemporaryTail, kTemporaryLetters) <
          kTemporaryTail) {
    return false;
  }
  *report = mark - 1;
  return *report > 0;
}

bool temporary_is_of(const char* report, size_t length, const char* name,
                     size_t name_length) {
  // The lengths are settled first, so memcmp stays within both names.
  return (length == name_length ||
          (length == kLongestNameInTemporary && name_length > length)) &&
         std::memcmp(report, name, length) == 0;
}

bool temporary_to_clean(const char* name, const char* only,
                        bool (*is_ours)(const char* name, size_t length)) {
  size_t report = 0;
  if (!temporary_of(name, std::strlen(name), &report)) return false;
  // The mark follows the report's part without a NUL, so its length goes along.
  return only != nullptr
             ? temporary_is_of(name + 1, report, only, std::strlen(only))
             : is_ours(name + 1, report);
}

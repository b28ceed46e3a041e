/*
 * Checks the formatter by collecting its pieces in a string, once against snprintf for the same
 * format and arguments, and once against a line built by hand.
 */
#include "console/words.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gtest/gtest.h"

namespace {

void append(void* to, const char* text, size_t length) {
  static_cast<std::string*>(to)->append(text, length);
}

// The string must outlive the Words, which holds only a pointer to it.
Words into(std::string* text) { return Words{append, text}; }

// Each directive a message uses gives what the C library gives.
TEST(WordsTest, FormatsAsPrintfDoes) {
  std::string got;
  char want[256];
  // INT64_MIN has no positive counterpart in int64_t, so it tests how the magnitude is made.
  const int64_t big = INT64_MIN;
  words_format(into(&got),
               "%5d|%-6s|%7s|%.*s|%*s|%-13s|%" PRId64 "|%5" PRId64
               "|%u|%c|%%|%d|%ld",
               42, "ab", "xyz", 3, "abcdef", 4, "q", "left", big,
               static_cast<int64_t>(77), 4000000000u, 'Z', -17, -1234567L);
  // Format and arguments must stay the same as in the call above, or the comparison means nothing.
  std::snprintf(want, sizeof want,
                "%5d|%-6s|%7s|%.*s|%*s|%-13s|%" PRId64 "|%5" PRId64
                "|%u|%c|%%|%d|%ld",
                42, "ab", "xyz", 3, "abcdef", 4, "q", "left", big,
                static_cast<int64_t>(77), 4000000000u, 'Z', -17, -1234567L);
  EXPECT_EQ(got, want);
}

// A path far longer than any line buffer reaches the end of its line.
TEST(WordsTest, KeepsALongTextWhole) {
  const std::string path = "/" + std::string(700, 'd') + "/DIR1";
  std::string got;
  words_format(into(&got), "warning: %s would be refused: %s\n", path.c_str(),
               "permission denied");
  EXPECT_EQ(got, "warning: " + path + " would be refused: permission denied\n");
}

}  // namespace

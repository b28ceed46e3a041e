#include "stats/code_key.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

// The key is the code folded: a blank fill reads as zero bytes, and every
// code of an entry comes back from its key.
TEST(CodeKeyTest, AKeyGivesBackItsCode) {
  EXPECT_EQ(code_key("    "), 0u);
  EXPECT_EQ(code_key("A   "), 0x61u);
  for (const char* code : {"GAME", "AB  ", "a b ", "\xFF\x01~ "}) {
    char back[kAreaCodeLength + 1];
    ASSERT_TRUE(code_of_key(code_key(code), back)) << code;
    EXPECT_STREQ(back, code);
  }
  // A record code of five or more characters folds to a first byte of
  // 0x20, which stands for a NUL: no code.
  char none[kAreaCodeLength + 1];
  EXPECT_FALSE(code_of_key(0x20u | 0x41000000u, none));
}

// A record's code, NUL-terminated in its eight bytes or more, folds to the
// key of the entry it matches in the five-byte comparison, and a code of
// five bytes or more to the key of no entry: on both of the scan's paths,
// for every code of up to six bytes over a small alphabet.
TEST(CodeKeyTest, ARecordsCodeFoldsToItsEntrysKeyOnEveryPath) {
  const char alphabet[] = {' ', 'A', 'z', '\xFF'};
  for (int length = 0; length <= 6; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= 4;
    for (int n = 0; n < combinations; ++n) {
      unsigned char record[8] = {};
      char entry[kAreaCodeLength + 1] = "    ";
      for (int i = 0, rest = n; i < length; ++i, rest /= 4) {
        record[i] = static_cast<unsigned char>(alphabet[rest % 4]);
        if (i < 4) entry[i] = alphabet[rest % 4];
      }
      const std::string shown(reinterpret_cast<char*>(record),
                              static_cast<size_t>(length));
      const uint32_t key = record_code_key_portable(record);
#if defined(__SSE2__)
      EXPECT_EQ(record_code_key_sse2(record), key) << shown;
#endif
      char back[kAreaCodeLength + 1];
      if (length <= 4) {
        EXPECT_EQ(key, code_key(entry)) << shown;
      } else {
        EXPECT_FALSE(code_of_key(key, back)) << shown;
      }
    }
  }
}

}  // namespace

#include "platform/text/cp437.h"

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace {

std::string utf8_of(uint8_t byte) {
  char out[3];
  return std::string(out, cp437_to_utf8(byte, out));
}

TEST(Cp437Test, GlyphsOfTheBoxLinesAndControlBytes) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0x01, "☺"}, {0x07, "•"}, {0x09, "○"}, {0x0A, "◙"}, {0x1B, "←"},
      {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"},
      {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"}, {0xDB, "█"}, {0xDC, "▄"},
      {0xDF, "▀"}, {0xE1, "ß"}, {0xF0, "≡"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_of(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437Test, EveryByteHasItsOwnGlyph) {
  // A slip in the table shows as two bytes sharing a glyph. Byte 0 is the
  // exception: it shows as a blank, like 0x20.
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(cp437_code_point(static_cast<uint8_t>(b))).second)
        << "byte " << b;
  }
  EXPECT_EQ(cp437_code_point(0), U' ');
  for (int b = 0x20; b < 0x7F; ++b) {
    EXPECT_EQ(cp437_code_point(static_cast<uint8_t>(b)), char32_t(b));
  }
}

}  // namespace

#ifndef FYLOX_PLATFORM_TEXT_CP437_H_
#define FYLOX_PLATFORM_TEXT_CP437_H_

#include <cstddef>
#include <cstdint>

/// The code page 437 glyph of every byte, as a Unicode code point.
///
/// The program's texts are code page 437 bytes, as on the PC screen it was
/// written for; a terminal of today wants UTF-8. Control bytes map to the
/// glyphs the PC showed for them (0x01 is a smiling face, TAB a circle),
/// because the console shows every byte it is not told to act on.
char32_t cp437_code_point(uint8_t byte);

/// Writes the UTF-8 form of a code point below U+10000 to `out` (room for 3
/// bytes) and returns its length, 1 to 3.
size_t utf8_encode(char32_t code_point, char* out);

/// Writes the UTF-8 form of `byte`'s glyph to `out` (room for 3 bytes) and
/// returns its length, 1 to 3. Printable ASCII, nearly all the text there
/// is, is its own glyph and needs no table.
inline size_t cp437_to_utf8(uint8_t byte, char* out) {
  if (byte >= 0x20 && byte < 0x7F) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  return utf8_encode(cp437_code_point(byte), out);
}

#endif  // FYLOX_PLATFORM_TEXT_CP437_H_

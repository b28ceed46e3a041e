#ifndef FYLOX_PLATFORM_TEXT_ASCII_H_
#define FYLOX_PLATFORM_TEXT_ASCII_H_

/// Letter case as DOS knew it: only the ASCII letters have a case, so every
/// other byte of a code page 437 text is left alone whatever the locale.

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

#endif  // FYLOX_PLATFORM_TEXT_ASCII_H_

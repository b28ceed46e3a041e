#include "stats/code_key.h"

bool code_of_key(uint32_t key, char (&code)[kAreaCodeLength + 1]) {
  for (size_t i = 0; i < kAreaCodeLength; ++i) {
    const auto byte =
        static_cast<char>(((key >> (8 * i)) & 0xFFu) ^ (kCodeKeyFold & 0xFFu));
    // A NUL here stands for a record code too long to have kept its first
    // character.
    if (byte == '\0') return false;
    code[i] = byte;
  }
  code[kAreaCodeLength] = '\0';
  return true;
}

#ifndef FYLOX_STATS_CODE_KEY_H_
#define FYLOX_STATS_CODE_KEY_H_

#include <array>
#include <cstdint>

#include "stats/area_table.h"
#include "stats/record_fields.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// The area-code fold: how a code is compared, whether an entry's of the
/// area table or a filebase record's, in one form both reach cheaply.
///
/// A code's key: its four characters (blank-filled) read as a little-endian
/// 32-bit number, each byte exclusive-ored with a blank. The fill then reads
/// as zero bytes, as a record's bytes after its NUL do, so the scan folds a
/// record's code without finding its length first; 0x20 is a byte that no
/// code of an entry folds to, since it stands for a NUL, and a record code
/// of five or more characters folds to a key whose first byte is 0x20, the
/// key of no entry. An entry's code and a record's therefore agree in the
/// five-byte comparison exactly when their keys are equal.
constexpr uint32_t kCodeKeyFold = 0x20202020u;

/// An entry's key: four characters, as a table holds them.
inline uint32_t code_key(const char* code) {
  static_assert(kAreaCodeLength == 4, "a code is packed in 32 bits");
  return read_u32(reinterpret_cast<const unsigned char*>(code)) ^ kCodeKeyFold;
}

/// The code `key` stands for, blank-filled to four characters; false for a
/// key that no entry can have (a record code of five or more characters).
bool code_of_key(uint32_t key, char (&code)[kAreaCodeLength + 1]);

/// A record's key, from the first eight bytes at `code` (its NUL-terminated
/// text, which the record holds in eight bytes or more). Computed without
/// a branch: the code's length varies from record to record, and the
/// processor would guess it wrong. The scan takes the SSE2 form where the
/// processor has it and the portable one elsewhere; both give code_key's
/// rule.
///
/// How a code whose first NUL is at 0 to 4 folds, and (the last) a code
/// without a NUL in its first five bytes, which is too long: its first byte
/// is turned into 0x20 and the rest folded.
struct FoldStep {
  uint32_t keep;  // the bytes of the code that are kept
  uint32_t fold;  // what the kept bytes are exclusive-ored with
};
inline constexpr std::array<FoldStep, 6> kFoldSteps = {{
    {0x00000000u, 0x00000000u},
    {0x000000FFu, 0x00000020u},
    {0x0000FFFFu, 0x00002020u},
    {0x00FFFFFFu, 0x00202020u},
    {0xFFFFFFFFu, 0x20202020u},
    {0xFFFFFF00u, 0x20202020u},
}};

inline __attribute__((always_inline)) uint32_t record_code_key_portable(
    const unsigned char* code) {
  const uint32_t first_four = read_u32(code);
  // Written out so that compilers see one little-endian load.
  const uint64_t bytes = static_cast<uint64_t>(code[0]) |
                         static_cast<uint64_t>(code[1]) << 8 |
                         static_cast<uint64_t>(code[2]) << 16 |
                         static_cast<uint64_t>(code[3]) << 24 |
                         static_cast<uint64_t>(code[4]) << 32 |
                         static_cast<uint64_t>(code[5]) << 40 |
                         static_cast<uint64_t>(code[6]) << 48 |
                         static_cast<uint64_t>(code[7]) << 56;
  // The lowest set bit of `nul` is the high bit of the first NUL byte (bits
  // above it may be wrong, and are not used). From it, a mask of the bytes
  // before that NUL: all eight when there is none.
  constexpr uint64_t kLow = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t nul = (bytes - kLow) & ~bytes & kHigh;
  const uint64_t before_nul = ((nul & (0 - nul)) >> 7) - 1;
  const uint32_t key =
      (first_four ^ kCodeKeyFold) & static_cast<uint32_t>(before_nul);
  // A fifth byte before the NUL makes the code too long; the first byte of
  // its key, folded, is then turned into 0x20 by folding it once more.
  const uint32_t too_long_first =
      static_cast<uint32_t>(bytes & before_nul >> 32) & 0xFFu;
  return key ^ too_long_first;
}

#if defined(__SSE2__)
inline __attribute__((always_inline)) uint32_t record_code_key_sse2(
    const unsigned char* code) {
  // The eight bytes compared with NUL at once. The register's upper eight
  // bytes are zero, so they count as NULs, past the cap of five.
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(code));
  const auto nuls = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  const FoldStep step =
      kFoldSteps[static_cast<unsigned>(__builtin_ctz(nuls | 1u << 5))];
  return (read_u32(code) & step.keep) ^ step.fold;
}
#endif

#endif  // FYLOX_STATS_CODE_KEY_H_

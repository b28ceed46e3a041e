#include "stats/code_tallies.h"

void code_tallies_reset(CodeTallies* tallies) {
  // Only the tallies in use are cleared, so the rest of the table stays
  // untouched memory.
  for (size_t i = 0; i < tallies->count; ++i) {
    code_tallies_used(tallies, i) = CodeTally{};
  }
  tallies->count = 0;
}

void code_tallies_size_for(CodeTallies* tallies, size_t keys) {
  if (tallies->count != 0) return;
  int bits = 10;
  while (bits < kCodeTallyBits && (size_t{1} << bits) / 4 * 3 < keys) ++bits;
  tallies->bits = bits;
}

bool code_tallies_insert(CodeTallies* tallies, uint32_t key) {
  const size_t slot = code_tallies_slot(*tallies, key);
  CodeTally& tally = tallies->slots[slot];
  if (tally.mark != 0) return true;
  const size_t room = tallies->bits != 0 ? (size_t{1} << tallies->bits) / 4 * 3
                                         : kCodeTallyLimit;
  if (tallies->count >= room) return false;
  // Past 65,535 keys the order is not kept: those tallies are counted by
  // one thread only (see filebase_scan.cc).
  const auto order = static_cast<uint16_t>(
      tallies->count < UINT16_MAX ? tallies->count : UINT16_MAX);
  tally = CodeTally{key, 1, order, 0, 0, 0};
  tallies->used[tallies->count] = static_cast<uint32_t>(slot);
  ++tallies->count;
  return true;
}

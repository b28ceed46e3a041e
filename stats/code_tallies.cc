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
  tallies->bits = 10;
  while (tallies->bits < kCodeTallyBits && code_tallies_room(*tallies) < keys) {
    ++tallies->bits;
  }
}

CodeTally* code_tallies_insert(CodeTallies* tallies, uint32_t key) {
  const size_t slot = code_tallies_slot(*tallies, key);
  CodeTally& tally = tallies->slots[slot];
  if (tally.mark != 0) return &tally;
  if (tallies->count >= code_tallies_room(*tallies)) return nullptr;
  // Past 65,535 keys the order is not kept: those tallies are counted by
  // one thread only (see filebase_scan.cc).
  const auto order = static_cast<uint16_t>(
      tallies->count < UINT16_MAX ? tallies->count : UINT16_MAX);
  tally = CodeTally{key, 1, order, 0, 0, 0};
  tallies->used[tallies->count] = static_cast<uint32_t>(slot);
  ++tallies->count;
  return &tally;
}

#include "stats/code_tallies.h"

void code_tallies_reset(CodeTallies* tallies) {
  // A fresh table was never touched: leaving it so keeps its memory unused.
  if (tallies->count == 0) return;
  tallies->slots.fill(CodeTally{});
  tallies->count = 0;
}

bool code_tallies_insert(CodeTallies* tallies, uint32_t key) {
  CodeTally& tally = tallies->slots[code_tallies_slot(*tallies, key)];
  if (tally.mark != 0) return true;
  if (tallies->count >= kCodeTallyLimit) return false;
  // Past 65,535 keys the order is not kept: those tallies are counted by
  // one thread only (see filebase_scan.cc).
  const auto order = static_cast<uint16_t>(
      tallies->count < UINT16_MAX ? tallies->count : UINT16_MAX);
  tally = CodeTally{key, 1, order, 0, 0, 0};
  ++tallies->count;
  return true;
}

#include "stats/code_tallies.h"

#include <cstring>

void code_tallies_reset(CodeTallies* tallies, size_t keys) {
  // Only the tallies in use are cleared, so the rest of the table stays
  // untouched memory.
  for (size_t i = 0; i < tallies->count; ++i) {
    code_tallies_used(tallies, i) = CodeTally{};
  }
  tallies->count = 0;
  tallies->records_not_held = 0;
  tallies->bits = 10;
  while (tallies->bits < kCodeTallyBits && code_tallies_room(*tallies) < keys) {
    ++tallies->bits;
  }
}

CodeTally* code_tallies_insert(CodeTallies* tallies, uint32_t key) {
  const size_t slot = code_tallies_slot(*tallies, key);
  CodeTally& tally = tallies->slots[slot];
  if (tally.in_use) return &tally;
  if (tallies->count >= code_tallies_room(*tallies)) return nullptr;
  tally = CodeTally{key, 0, true, false, 0, 0, 0};
  tallies->used[tallies->count] = static_cast<uint32_t>(slot);
  ++tallies->count;
  return &tally;
}

bool code_tallies_add_table(CodeTallies* tallies, const AreaTable& table,
                            size_t most_keys) {
  // Codes it has already are free; a code the table lists twice counts
  // twice here, which errs on the safe side.
  size_t needed = 0;
  for (size_t i = 0; i < table.count; ++i) {
    if (code_tallies_find(tallies, code_key(table.entries[i].code)) ==
        nullptr) {
      ++needed;
    }
  }
  size_t limit = code_tallies_room(*tallies);
  if (most_keys < limit) limit = most_keys;
  if (tallies->count > 0 && tallies->count + needed > limit) return false;
  for (size_t i = 0; i < table.count; ++i) {
    code_tallies_insert(tallies, code_key(table.entries[i].code));
  }
  return true;
}

bool code_tallies_hold_table(CodeTallies* tallies, const AreaTable& table) {
  for (size_t i = 0; i < table.count; ++i) {
    if (code_tallies_find(tallies, code_key(table.entries[i].code)) ==
        nullptr) {
      return false;
    }
  }
  return true;
}

void code_tallies_hand_out(CodeTallies* tallies, int16_t conference_number,
                           AreaTable* table) {
  // Marked with the conference as it is handed, a tally goes to the first
  // entry with its code only, as the scan of one conference counts.
  const auto handed =
      static_cast<uint16_t>(1u + static_cast<uint16_t>(conference_number));
  for (size_t i = 0; i < table->count; ++i) {
    AreaEntry& entry = table->entries[i];
    CodeTally* tally = code_tallies_find(tallies, code_key(entry.code));
    if (tally == nullptr || tally->handed_to == handed) continue;
    tally->handed_to = handed;
    entry.bytes += tally->bytes;
    entry.files += tally->files;
    entry.downloads += tally->downloads;
  }
}

void code_tallies_claim(CodeTallies* tallies, const AreaTable& table) {
  for (size_t i = 0; i < table.count; ++i) {
    CodeTally* tally =
        code_tallies_find(tallies, code_key(table.entries[i].code));
    if (tally != nullptr) tally->claimed = true;
  }
}

void code_tallies_add_untitled(CodeTallies* tallies, const AreaTable& table) {
  for (size_t i = 0; i < table.count; ++i) {
    if (!area_is_titled(table.entries[i])) {
      code_tallies_insert(tallies, code_key(table.entries[i].code));
    }
  }
}

size_t code_tallies_code_count(const CodeTallies& tallies) {
  size_t count = 0;
  for (size_t i = 0; i < tallies.count; ++i) {
    char code[kAreaCodeLength + 1];
    if (code_of_key(code_tallies_used(tallies, i).key, code)) ++count;
  }
  return count;
}

UnclaimedCodes largest_unclaimed(const CodeTallies& tallies) {
  UnclaimedCodes found{};
  std::array<CodeTally, UnclaimedCodes::kShown>& largest = found.largest;
  constexpr size_t kShown = UnclaimedCodes::kShown;
  for (size_t i = 0; i < tallies.count; ++i) {
    const CodeTally& tally = code_tallies_used(tallies, i);
    if (tally.claimed) continue;
    ++found.unclaimed;
    // Into the sorted list of the largest, if it is one of them.
    size_t at = found.shown < kShown ? found.shown++ : kShown;
    while (at > 0 && (largest[at - 1].files < tally.files ||
                      (largest[at - 1].files == tally.files &&
                       largest[at - 1].key > tally.key))) {
      if (at < kShown) largest[at] = largest[at - 1];
      --at;
    }
    if (at < kShown) largest[at] = tally;
  }
  return found;
}

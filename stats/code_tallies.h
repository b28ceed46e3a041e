#ifndef FYLOX_STATS_CODE_TALLIES_H_
#define FYLOX_STATS_CODE_TALLIES_H_

#include <array>
#include <cstddef>
#include <cstdint>

/// The counters of a filebase per distinct area code, for a run that lists
/// every conference of a board from one scan. A record counts for the first
/// entry of a conference whose code it matches, so one tally per code, kept
/// while the filebase is read, gives every conference its counters at once:
/// each code's tally goes to the first entry with that code in each
/// conference. Codes are kept as 32-bit keys that the filebase scan makes
/// (see filebase_scan.h), a key per code.

struct CodeTally {
  uint32_t key;
  uint16_t mark;   // 0: a free slot; 1: in use; 2 + n: handed to conference n
  uint16_t order;  // the how-manieth key it is, for counters kept apart
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

/// Open addressing: a key's slot comes from a multiple of it, the next free
/// one after that on a collision. Kept at most three quarters full, so that
/// a record whose code is no conference's meets a free slot soon. At 32
/// bytes a slot, 8 MiB hold 196,608 distinct codes; a board with more is
/// counted in several passes (see the board run). The memory is touched only
/// as far as slots are used, so a small board costs little of it.
constexpr int kCodeTallyBits = 18;
constexpr size_t kCodeTallySlots = size_t{1} << kCodeTallyBits;
constexpr size_t kCodeTallyLimit = kCodeTallySlots / 4 * 3;

static_assert(kCodeTallyLimit >= 300, "a whole conference always fits");

struct CodeTallies {
  std::array<CodeTally, kCodeTallySlots> slots;
  // Where the tallies in use are, in the order their keys came: what goes
  // through all of them touches only their pages, not the table's 8 MiB.
  std::array<uint32_t, kCodeTallyLimit> used;
  size_t count;
  size_t limit;  // the most keys taken: 0 for kCodeTallyLimit, fewer for a
                 // test that needs a board of several passes
  int bits;      // the slots in use are the first 2^bits; 0 for all
};

/// How many keys the slots in use hold, three quarters of them.
inline size_t code_tallies_room(const CodeTallies& tallies) {
  return tallies.bits != 0 ? (size_t{1} << tallies.bits) / 4 * 3
                           : kCodeTallyLimit;
}

/// The most keys `tallies` take now (see code_tallies_size_for).
inline size_t code_tallies_limit(const CodeTallies& tallies) {
  const size_t room = code_tallies_room(tallies);
  const size_t limit = tallies.limit != 0 ? tallies.limit : kCodeTallyLimit;
  return limit < room ? limit : room;
}

/// Uses only as many of the empty `tallies`' slots as `keys` keys need: a
/// small board's codes then lie in a few pages of memory instead of being
/// spread over 8 MiB, a page each.
void code_tallies_size_for(CodeTallies* tallies, size_t keys);

/// The `i`th tally in use, for `i` below `count`.
inline CodeTally& code_tallies_used(CodeTallies* tallies, size_t i) {
  return tallies->slots[tallies->used[i]];
}
inline const CodeTally& code_tallies_used(const CodeTallies& tallies,
                                          size_t i) {
  return tallies.slots[tallies.used[i]];
}

/// Empties `tallies`; zero-filled is empty too.
void code_tallies_reset(CodeTallies* tallies);

/// The slot where `key` is, or where it would go.
inline size_t code_tallies_slot(const CodeTallies& tallies, uint32_t key) {
  const int bits = tallies.bits != 0 ? tallies.bits : kCodeTallyBits;
  const size_t mask = (size_t{1} << bits) - 1;
  size_t slot = (key * 0x9E3779B1u) >> (32 - bits);
  while (tallies.slots[slot].mark != 0 && tallies.slots[slot].key != key) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

/// The tally of `key`, or null when it has none.
inline CodeTally* code_tallies_find(CodeTallies* tallies, uint32_t key) {
  CodeTally& tally = tallies->slots[code_tallies_slot(*tallies, key)];
  return tally.mark != 0 ? &tally : nullptr;
}

/// The tally of `key`, given zero counters when it had none; null when the
/// tallies are full (code_tallies_room keys, whatever `limit` says).
CodeTally* code_tallies_insert(CodeTallies* tallies, uint32_t key);

#endif  // FYLOX_STATS_CODE_TALLIES_H_

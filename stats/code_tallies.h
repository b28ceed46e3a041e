#ifndef FYLOX_STATS_CODE_TALLIES_H_
#define FYLOX_STATS_CODE_TALLIES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "stats/area_table.h"
#include "stats/code_key.h"

/// The counters of a filebase per distinct area code, for a listing of many
/// conferences from one scan. A record counts for the first entry of a
/// conference whose code it matches, so one tally per code, kept while the
/// filebase is read, gives every conference its counters at once: each
/// code's tally goes to the first entry with that code in each conference.

struct CodeTally {
  uint32_t key;
  uint16_t handed_to;  // the conference last handed its counters, + 1; 0: none
  bool in_use;         // false: a free slot
  bool claimed;        // a conference lists the code (code_tallies_claim)
  int64_t bytes;
  int64_t files;
  int64_t downloads;
};

/// Open addressing: a key's slot comes from a multiple of it, the next free
/// one after that on a collision. Kept at most three quarters full, so that
/// a record whose code is no conference's meets a free slot soon. At 32
/// bytes a slot, 8 MiB hold 196,608 distinct codes; a board with more is
/// counted in several passes. The memory is touched only as far as slots
/// are used, so a small board costs little of it.
constexpr int kCodeTallyBits = 18;
constexpr size_t kCodeTallySlots = size_t{1} << kCodeTallyBits;
constexpr size_t kCodeTallyLimit = kCodeTallySlots / 4 * 3;

static_assert(kCodeTallyLimit >= kMaxAreas, "a whole conference always fits");
static_assert(sizeof(CodeTally) == 32, "a slot is half a cache line");

struct CodeTallies {
  std::array<CodeTally, kCodeTallySlots> slots;
  // Where the tallies in use are, in the order their keys came: what goes
  // through all of them touches only their pages, not the table's 8 MiB.
  // A tally's place here is its order, by which a scan on several threads
  // keeps its counters apart.
  std::array<uint32_t, kCodeTallyLimit> used;
  size_t count;
  int bits;  // the slots in use are the first 2^bits; 0 for all
  // Records whose code found no room: counted by no tally, as a scan of
  // every code (code_tallies_insert) met them.
  int64_t records_not_held;
};

/// How many keys the slots in use hold, three quarters of them.
inline size_t code_tallies_room(const CodeTallies& tallies) {
  return tallies.bits != 0 ? (size_t{1} << tallies.bits) / 4 * 3
                           : kCodeTallyLimit;
}

/// Empties `tallies` and uses only as many of their slots as `keys` keys
/// need: a small board's codes then lie in a few pages of memory instead
/// of being spread over 8 MiB, a page each. Zero-filled is empty, with all
/// slots.
void code_tallies_reset(CodeTallies* tallies, size_t keys = kCodeTallyLimit);

/// The `i`th tally in use, for `i` below `count`.
inline CodeTally& code_tallies_used(CodeTallies* tallies, size_t i) {
  return tallies->slots[tallies->used[i]];
}
inline const CodeTally& code_tallies_used(const CodeTallies& tallies,
                                          size_t i) {
  return tallies.slots[tallies.used[i]];
}

/// The slot where `key` is, or where it would go.
inline size_t code_tallies_slot(const CodeTallies& tallies, uint32_t key) {
  const int bits = tallies.bits != 0 ? tallies.bits : kCodeTallyBits;
  const size_t mask = (size_t{1} << bits) - 1;
  size_t slot = (key * 0x9E3779B1u) >> (32 - bits);
  while (tallies.slots[slot].in_use && tallies.slots[slot].key != key) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

/// The tally of `key`, or null when it has none.
inline CodeTally* code_tallies_find(CodeTallies* tallies, uint32_t key) {
  CodeTally& tally = tallies->slots[code_tallies_slot(*tallies, key)];
  return tally.in_use ? &tally : nullptr;
}

/// The tally of `key`, given zero counters when it had none; null when the
/// tallies are full (code_tallies_room keys).
CodeTally* code_tallies_insert(CodeTallies* tallies, uint32_t key);

/// Adds a tally for each code of `table`; false, with none added, when
/// they would make more than `most_keys` keys. A table always fits empty
/// tallies.
bool code_tallies_add_table(CodeTallies* tallies, const AreaTable& table,
                            size_t most_keys = kCodeTallyLimit);

/// Whether every code of `table` has a tally, so that handing out gives
/// each entry the counters of all its records.
bool code_tallies_hold_table(CodeTallies* tallies, const AreaTable& table);

/// Adds each code's counters to the first entry of `table` with that code,
/// as a scan of conference `conference_number`'s table alone counts them.
/// Each conference's table is handed its counters once.
void code_tallies_hand_out(CodeTallies* tallies, int16_t conference_number,
                           AreaTable* table);

/// Marks the tallies of `table`'s codes as a conference's.
void code_tallies_claim(CodeTallies* tallies, const AreaTable& table);

/// Adds a tally for the code of each of `table`'s untitled entries, so that
/// a code untitled in several conferences is one tally.
void code_tallies_add_untitled(CodeTallies* tallies, const AreaTable& table);

/// How many of the tallies in use are of codes an entry can have (see
/// code_of_key).
size_t code_tallies_code_count(const CodeTallies& tallies);

/// The tallies no conference claimed (code_tallies_claim), which hold the
/// files that no report shows: the largest, most files first and then by
/// key, and how many there are in all.
struct UnclaimedCodes {
  static constexpr size_t kShown = 20;
  std::array<CodeTally, kShown> largest;
  size_t shown;      // of `largest`
  size_t unclaimed;  // every tally no conference claimed
};
UnclaimedCodes largest_unclaimed(const CodeTallies& tallies);

#endif  // FYLOX_STATS_CODE_TALLIES_H_

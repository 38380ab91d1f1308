// The one open addressing core behind the run's hash tables: a power of two
// of slots, linear probing from the slot that the top bits of a key's hash
// pick, growth by doubling, and the load factor. The tables on it supply
// what a slot holds, the hash of a key and when two keys are equal:
//
// - OpenSlots<Slot, kEmpty, kQuarters> is the bare core, for a table whose
//   slots hold the keys themselves (KeyMap);
// - IdTable is the core for keys that the caller stores: a slot holds a
//   dense id, numbered in order of first sight, and the table keeps the top
//   half of each id's hash beside it, so that a probe reads a key's bytes
//   only when that half matches, and growing hashes nothing again (the name
//   table, the engine's units, the lines' entries, the warnings' names).
//
// The hashes of names and rows are keyed (keyed_hash, run_seed.h), so that
// no input can line its keys up on one probe sequence.
#ifndef FDPRESERVE_SUPPORT_OPEN_TABLE_H_
#define FDPRESERVE_SUPPORT_OPEN_TABLE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/id_rows.h"
#include "support/run_seed.h"

namespace fdpreserve::analysis {

// At most kQuarters / 4 of the slots are filled. An empty core has no slots:
// reserve() comes before the first probe.
template <typename Slot, Slot kEmpty, unsigned kQuarters = 2>
class OpenSlots {
  static_assert(kQuarters >= 1 && kQuarters <= 3);

 public:
  // The slot where `hash` starts its probe, for a prefetch.
  const Slot* start(std::uint64_t hash) const { return slots_.data() + (hash >> shift_); }

  // The first slot from the start of `hash` on that is empty or for which
  // `holds(slot)` is true.
  template <typename Holds>
  std::size_t probe(std::uint64_t hash, Holds holds) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash >> shift_);
    while (slots_[at] != kEmpty && !holds(slots_[at])) at = (at + 1) & mask;
    return at;
  }

  Slot& operator[](std::size_t at) { return slots_[at]; }
  const Slot& operator[](std::size_t at) const { return slots_[at]; }
  std::size_t capacity() const { return slots_.size(); }
  bool fits(std::size_t entries) const { return 4 * entries <= kQuarters * slots_.size(); }

  // Doubles the slots, from `initial` on, until `entries` fit, and places
  // the filled ones again: `hash_of(slot)` gives a filled slot's hash;
  // `grown(capacity)` hears the new size before any slot is placed, and
  // `moved(from, to)` where each one went, in the order of the old slots.
  // Returns whether the table grew.
  template <typename HashOf, typename Grown, typename Moved>
  bool reserve(std::size_t entries, std::size_t initial, HashOf hash_of, Grown grown, Moved moved) {
    if (!slots_.empty() && fits(entries)) return false;
    std::size_t capacity =
        slots_.empty() ? std::bit_ceil(initial < 2 ? std::size_t{2} : initial) : 2 * slots_.size();
    while (4 * entries > kQuarters * capacity) capacity *= 2;
    std::vector<Slot> old(capacity, kEmpty);
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(capacity);
    grown(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t from = 0; from < old.size(); ++from) {
      if (old[from] == kEmpty) continue;
      std::size_t at = static_cast<std::size_t>(hash_of(old[from]) >> shift_);
      while (slots_[at] != kEmpty) at = (at + 1) & mask;
      slots_[at] = old[from];
      moved(from, at);
    }
    return true;
  }

  // Empties every slot, keeping them.
  void fill_empty() { slots_.assign(slots_.size(), kEmpty); }
  // Frees the slots.
  void release() {
    std::vector<Slot>().swap(slots_);
    shift_ = 63;
  }

 private:
  std::vector<Slot> slots_;
  int shift_ = 63;  // a hash's slot is its top bits
};

// Dense ids for the keys of one table, 0 up in order of first sight: the
// caller keeps the keys (a copy of a name's bytes, a row, a line) by id and
// tells, at each probe, whether id's key is the one looked for. Fewer than
// 2^32 ids fit. The table stays at most half full.
//
// For tests, the seed can narrow the hashes (RunSeed::table_mask): then
// many keys share a hash, and only the caller's equality tells them apart.
class IdTable {
 public:
  explicit IdTable(RunSeed seed) : seed_(seed) {}

  // The keyed hash of `bytes`, as the table narrows it.
  std::uint64_t hash(std::string_view bytes) const {
    return keyed_hash(bytes, seed_) & seed_.table_mask;
  }
  // Another hash, of the caller's making, narrowed the same way.
  std::uint64_t narrowed(std::uint64_t hash) const { return hash & seed_.table_mask; }
  const RunSeed& seed() const { return seed_; }

  std::size_t size() const { return hashes_.size(); }
  bool empty() const { return hashes_.empty(); }

  // Room for `count` ids more, so that the slots that probe() finds stay
  // where they are until as many add() calls.
  void reserve_more(std::size_t count) {
    if (slots_.capacity() != 0 && slots_.fits(size() + count)) return;
    slots_.reserve(
        size() + count, kInitialSlots, [this](Id id) { return widened(hashes_[id]); },
        [](std::size_t) {}, [](std::size_t, std::size_t) {});
  }

  // The slot of the key whose hash is `hash` and for which `same(id)` is
  // true, or the empty slot where it goes. Only after a reserve.
  template <typename Same>
  std::size_t probe(std::uint64_t hash, Same same) const {
    const auto top = static_cast<std::uint32_t>(hash >> 32);
    return slots_.probe(hash, [&](Id id) { return hashes_[id] == top && same(id); });
  }
  // The id in the slot, or kNoId when it is empty.
  Id operator[](std::size_t slot) const { return slots_[slot]; }
  // Gives the key of `hash` the next id, in the empty `slot` that probe()
  // found for it.
  Id add(std::size_t slot, std::uint64_t hash) {
    const auto id = static_cast<Id>(size());
    hashes_.push_back(static_cast<std::uint32_t>(hash >> 32));
    slots_[slot] = id;
    return id;
  }

  // Asks for the memory of the slot where `hash` starts.
  void prefetch([[maybe_unused]] std::uint64_t hash) const {
#if defined(__GNUC__)
    if (slots_.capacity() != 0) __builtin_prefetch(slots_.start(hash));
#endif
  }

  // Frees the slots and the hashes; the ids are gone.
  void release() {
    slots_.release();
    std::vector<std::uint32_t>().swap(hashes_);
  }

 private:
  static constexpr std::size_t kInitialSlots = 64;
  static std::uint64_t widened(std::uint32_t top) { return std::uint64_t{top} << 32; }

  RunSeed seed_;
  OpenSlots<Id, kNoId, 2> slots_;
  std::vector<std::uint32_t> hashes_;  // per id, the top half of its hash
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_OPEN_TABLE_H_

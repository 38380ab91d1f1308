// Which container entry each of many lines gave, for the explanation.
#ifndef FDPRESERVE_REPORT_ENTRY_FINDER_H_
#define FDPRESERVE_REPORT_ENTRY_FINDER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "support/name_ids.h"
#include "support/run_seed.h"

namespace fdpreserve {

// Keyed hashes of sets and dependencies: without the key, no input can be
// made whose sets share a hash, or crowd the finder's slots.
inline std::uint64_t entry_hash_step(std::uint64_t hash, std::uint64_t part) {
  return (hash ^ part) * 0x9e3779b97f4a7c15u;
}
inline std::uint64_t entry_hash(const AttributeSet& set, const analysis::RunSeed& seed) {
  std::uint64_t hash = 0x243f6a8885a308d3u;
  for (std::string_view name : set) hash = entry_hash_step(hash, analysis::keyed_hash(name, seed));
  return entry_hash_step(hash, set.size());
}
inline std::uint64_t entry_hash(const Dependency& dependency, const analysis::RunSeed& seed) {
  return entry_hash_step(entry_hash_step(entry_hash(dependency.left, seed), 1),
                         entry_hash(dependency.right, seed));
}

// The position of a value among the sorted, distinct entries of a
// container, found by its hash: one probe or two, where a binary search
// over the entries would miss the cache at nearly every step. The value must
// be among the entries. A hash that two entries share is known as such, and
// a value of that hash is then looked up by a binary search instead.
template <typename Element>
class EntryFinder {
 public:
  using Hash = std::uint64_t (*)(const Element&, const analysis::RunSeed&);

  EntryFinder(const std::vector<const Element*>& entries, Hash hash, const analysis::RunSeed& seed)
      : entries_(entries) {
    const std::size_t slot_count = std::bit_ceil(std::max<std::size_t>(2 * entries.size(), 2));
    shift_ = 64 - std::countr_zero(slot_count);
    slots_.assign(slot_count, kEmpty);
    hashes_.reserve(entries.size());
    shared_.assign(entries.size(), 0);
    for (std::size_t position = 0; position < entries.size(); ++position) {
      const std::uint64_t value = hash(*entries[position], seed);
      hashes_.push_back(value);
      std::size_t& slot = slots_[probe(value)];
      if (slot == kEmpty) {
        slot = position;
      } else {
        shared_[slot] = 1;
      }
    }
  }

  // `value()` gives the value itself, needed only for a shared hash.
  template <typename Value>
  std::size_t find(std::uint64_t hash, Value value) const {
    const std::size_t position = slots_[probe(hash)];
    if (!shared_[position]) return position;
    const Element element = value();
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), element,
                                        [](const Element* a, const Element& b) { return *a < b; });
    return static_cast<std::size_t>(found - entries_.begin());
  }

 private:
  static constexpr std::size_t kEmpty = std::numeric_limits<std::size_t>::max();

  // The slot of the first entry of `hash`, or the empty slot where it would
  // go. At most half the slots are taken.
  std::size_t probe(std::uint64_t hash) const {
    std::size_t slot = static_cast<std::size_t>(hash >> shift_);
    while (slots_[slot] != kEmpty && hashes_[slots_[slot]] != hash)
      slot = (slot + 1) & (slots_.size() - 1);
    return slot;
  }

  const std::vector<const Element*>& entries_;
  std::vector<std::size_t> slots_;     // entry positions
  std::vector<std::uint64_t> hashes_;  // per entry
  std::vector<char> shared_;           // per entry: another entry has its hash
  int shift_ = 0;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_ENTRY_FINDER_H_

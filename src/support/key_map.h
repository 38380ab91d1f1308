// An open addressing map from 64-bit keys to ids for the state of one
// search: clear() costs at most four times the entries used since the last
// clear, not the capacity, so no search pays for the size of the whole
// input. The slots used are listed while they are fewer than a quarter of
// the table; past that, clear() sweeps the table, which then costs no more,
// and the list costs at most a byte a slot.
#ifndef FDPRESERVE_SUPPORT_KEY_MAP_H_
#define FDPRESERVE_SUPPORT_KEY_MAP_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// With kValues false, a set: no slot pays for a value it never holds.
template <bool kValues>
class BasicKeyMap {
 public:
  // `multiplier` (made odd) comes from the run's seed, so that no input can
  // line its keys up on one probe sequence; `capacity` is a power of two.
  explicit BasicKeyMap(std::uint64_t multiplier, std::size_t capacity = 1024)
      : multiplier_(multiplier | 1) {
    rehash(capacity < 2 ? 2 : std::bit_ceil(capacity));
  }

  // The value of `key`, created as `initial` when absent; `created` tells.
  // The table stays at most three quarters full.
  Id& find_or_insert(std::uint64_t key, Id initial, bool& created) requires kValues {
    const std::size_t slot = insert_slot(key, created);
    if (created) values_[slot] = initial;
    return values_[slot];
  }

  // The value of `key`, or kNoId when absent.
  Id find(std::uint64_t key) const requires kValues {
    const std::size_t slot = probe(key);
    return keys_[slot] == key ? values_[slot] : kNoId;
  }

  // True when the key was new.
  bool insert(std::uint64_t key) requires(!kValues) {
    bool created;
    insert_slot(key, created);
    return created;
  }

  bool contains(std::uint64_t key) const { return keys_[probe(key)] == key; }

  void clear() {
    if (listed_) {
      for (Id slot : used_) keys_[slot] = kEmpty;
    } else {
      std::fill(keys_.begin(), keys_.end(), kEmpty);
    }
    used_.clear();
    listed_ = true;
    size_ = 0;
  }

  // Frees the table and starts over, empty, at `capacity` slots.
  void release(std::size_t capacity) {
    std::vector<std::uint64_t>().swap(keys_);
    std::vector<Id>().swap(values_);
    std::vector<Id>().swap(used_);
    size_ = 0;
    rehash(capacity < 2 ? 2 : std::bit_ceil(capacity));
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return keys_.size(); }

 private:
  static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();

  std::size_t insert_slot(std::uint64_t key, bool& created) {
    if (4 * (size_ + 1) > 3 * keys_.size()) rehash(2 * keys_.size());
    const std::size_t slot = probe(key);
    created = keys_[slot] != key;
    if (created) {
      keys_[slot] = key;
      ++size_;
      note(slot);
    }
    return slot;
  }

  void note(std::size_t slot) {
    if (!listed_) return;
    if (4 * used_.size() < keys_.size()) {
      used_.push_back(static_cast<Id>(slot));
    } else {
      listed_ = false;
    }
  }

  std::size_t probe(std::uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    // Multiplicative hashing: the top bits of the product depend on every
    // key bit.
    std::size_t slot = static_cast<std::size_t>((key * multiplier_) >> shift_);
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask;
    return slot;
  }

  void rehash(std::size_t capacity) {
    shift_ = 64 - std::countr_zero(capacity);
    std::vector<std::uint64_t> old_keys(capacity, kEmpty);
    old_keys.swap(keys_);
    std::vector<Id> old_values;
    if constexpr (kValues) {
      old_values.resize(capacity);
      old_values.swap(values_);
    }
    used_.clear();
    listed_ = true;
    for (std::size_t slot = 0; slot < old_keys.size(); ++slot) {
      if (old_keys[slot] == kEmpty) continue;
      const std::size_t place = probe(old_keys[slot]);
      keys_[place] = old_keys[slot];
      if constexpr (kValues) values_[place] = old_values[slot];
      note(place);
    }
  }

  std::uint64_t multiplier_;
  std::vector<std::uint64_t> keys_;
  std::vector<Id> values_;  // empty in a set
  std::vector<Id> used_;    // slots in use while listed_; capacities stay below 2^32
  bool listed_ = true;
  std::size_t size_ = 0;
  int shift_ = 64;
};

using KeyMap = BasicKeyMap<true>;
using KeySet = BasicKeyMap<false>;

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_KEY_MAP_H_

// An open addressing map from 64-bit keys to ids for the state of one
// search: clear() costs at most four times the entries used since the last
// clear, not the capacity, so no search pays for the size of the whole
// input. The slots used are listed while they are fewer than a quarter of
// the table; past that, clear() sweeps the table, which then costs no more,
// and the list costs at most a byte a slot.
#ifndef FDPRESERVE_SUPPORT_KEY_MAP_H_
#define FDPRESERVE_SUPPORT_KEY_MAP_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/id_rows.h"
#include "support/open_table.h"

namespace fdpreserve::analysis {

// With kValues false, a set: no slot pays for a value it never holds. The
// slots of the core (open_table.h) hold the keys themselves, at most three
// quarters full.
template <bool kValues>
class BasicKeyMap {
 public:
  // `multiplier` (made odd) comes from the run's seed, so that no input can
  // line its keys up on one probe sequence; `capacity` is a power of two.
  explicit BasicKeyMap(std::uint64_t multiplier, std::size_t capacity = 1024)
      : multiplier_(multiplier | 1) {
    reserve(0, capacity);
  }

  // The value of `key`, created as `initial` when absent; `created` tells.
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
      keys_.fill_empty();
    }
    used_.clear();
    listed_ = true;
    size_ = 0;
  }

  // Frees the table and starts over, empty, at `capacity` slots.
  void release(std::size_t capacity) {
    keys_.release();
    std::vector<Id>().swap(values_);
    std::vector<Id>().swap(used_);
    size_ = 0;
    reserve(0, capacity);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return keys_.capacity(); }

 private:
  static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();

  // Multiplicative hashing: the top bits of the product, which pick the
  // slot, depend on every key bit.
  std::uint64_t hash(std::uint64_t key) const { return key * multiplier_; }
  std::size_t probe(std::uint64_t key) const {
    return keys_.probe(hash(key), [key](std::uint64_t held) { return held == key; });
  }

  void reserve(std::size_t entries, std::size_t initial) {
    std::vector<Id> old_values;
    keys_.reserve(
        entries, initial, [this](std::uint64_t key) { return hash(key); },
        [&](std::size_t capacity) {
          used_.clear();
          listed_ = true;
          if constexpr (kValues) {
            old_values.swap(values_);
            values_.resize(capacity);
          }
        },
        [&](std::size_t from, std::size_t to) {
          if constexpr (kValues) values_[to] = old_values[from];
          note(to);
        });
  }

  std::size_t insert_slot(std::uint64_t key, bool& created) {
    if (!keys_.fits(size_ + 1)) reserve(size_ + 1, 2);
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
    if (4 * used_.size() < keys_.capacity()) {
      used_.push_back(static_cast<Id>(slot));
    } else {
      listed_ = false;
    }
  }

  std::uint64_t multiplier_;
  OpenSlots<std::uint64_t, kEmpty, 3> keys_;
  std::vector<Id> values_;  // empty in a set
  std::vector<Id> used_;    // slots in use while listed_; capacities stay below 2^32
  bool listed_ = true;
  std::size_t size_ = 0;
};

using KeyMap = BasicKeyMap<true>;
using KeySet = BasicKeyMap<false>;

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_KEY_MAP_H_

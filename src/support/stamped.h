// Scratch arrays for one search that are never cleared: an entry counts only
// when it carries the current stamp, so starting a search costs nothing.
#ifndef FDPRESERVE_SUPPORT_STAMPED_H_
#define FDPRESERVE_SUPPORT_STAMPED_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// The clock that all stamped arrays of one engine share. When it wraps, each
// array resets its stamps before it is read again, so a stamp of a search
// 2^32 searches ago can never be taken for the current one.
class Epoch {
 public:
  explicit Epoch(Id first = 1) : now_(first == 0 ? 1 : first) {}
  Id now() const { return now_; }
  std::uint64_t wraps() const { return wraps_; }
  void advance() {
    if (++now_ == 0) {
      now_ = 1;
      ++wraps_;
    }
  }

 private:
  Id now_;
  std::uint64_t wraps_ = 0;
};

// A value per index, valid when stamped with the current epoch, otherwise
// `fresh`.
template <typename Value>
class StampedArray {
 public:
  StampedArray(const Epoch& epoch, std::size_t size, Value fresh = Value{})
      : epoch_(&epoch), stamps_(size, 0), values_(size, fresh), fresh_(fresh) {}

  bool has(std::size_t i) const {
    sync();
    return stamps_[i] == epoch_->now();
  }
  Value get(std::size_t i) const { return has(i) ? values_[i] : fresh_; }
  Value& at(std::size_t i) {
    if (!has(i)) {
      stamps_[i] = epoch_->now();
      values_[i] = fresh_;
    }
    return values_[i];
  }
  // Marks i without a value, for sets.
  void mark(std::size_t i) { at(i); }
  // Room for indexes up to size - 1, for arrays over things that grow.
  void resize(std::size_t size) {
    stamps_.resize(size, 0);
    values_.resize(size, fresh_);
  }

 private:
  void sync() const {
    if (seen_wraps_ != epoch_->wraps()) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      seen_wraps_ = epoch_->wraps();
    }
  }

  const Epoch* epoch_;
  mutable std::vector<Id> stamps_;
  std::vector<Value> values_;
  Value fresh_;
  mutable std::uint64_t seen_wraps_ = 0;
};

// A record per index, valid when stamped with the current epoch, otherwise
// a fresh Record{}: fields that one search touches together share one stamp
// and one cache line, instead of an array and a stamp each.
template <typename Record>
class StampedRecords {
 public:
  explicit StampedRecords(const Epoch& epoch) : epoch_(&epoch) {}

  const Record& get(std::size_t i) const {
    sync();
    return entries_[i].stamp == epoch_->now() ? entries_[i].record : kFresh;
  }
  Record& at(std::size_t i) {
    sync();
    Entry& entry = entries_[i];
    if (entry.stamp != epoch_->now()) {
      entry.stamp = epoch_->now();
      entry.record = Record{};
    }
    return entry.record;
  }
  void resize(std::size_t size) { entries_.resize(size); }

 private:
  struct Entry {
    Id stamp = 0;
    Record record;
  };
  static inline const Record kFresh{};

  void sync() const {
    if (seen_wraps_ != epoch_->wraps()) {
      for (Entry& entry : entries_) entry.stamp = 0;
      seen_wraps_ = epoch_->wraps();
    }
  }

  const Epoch* epoch_;
  mutable std::vector<Entry> entries_;
  mutable std::uint64_t seen_wraps_ = 0;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_STAMPED_H_

// Dense ids and rows of ids stored back to back: the engine's adjacency
// lists, built once and only read.
#ifndef FDPRESERVE_SUPPORT_ID_ROWS_H_
#define FDPRESERVE_SUPPORT_ID_ROWS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace fdpreserve::analysis {

using Id = std::uint32_t;
inline constexpr Id kNoId = std::numeric_limits<Id>::max();

// Row i is values[offsets[i], offsets[i+1]).
class Rows {
 public:
  std::size_t size() const { return offsets_.size() - 1; }
  std::span<const Id> operator[](std::size_t row) const {
    return {values_.data() + offsets_[row], values_.data() + offsets_[row + 1]};
  }
  std::span<Id> mutable_row(std::size_t row) {
    return {values_.data() + offsets_[row], values_.data() + offsets_[row + 1]};
  }
  // Room for `rows` rows in all and `values` values, where the counts are
  // known, so that no doubling leaves twice the room.
  void reserve(std::size_t rows, std::size_t values) {
    offsets_.reserve(rows + 1);
    values_.reserve(values);
  }
  void push(Id value) { values_.push_back(value); }
  void end_row() { offsets_.push_back(static_cast<Id>(values_.size())); }
  std::size_t offset(std::size_t row) const { return offsets_[row]; }
  std::size_t value_count() const { return values_.size(); }
  std::span<const Id> values() const { return values_; }

  // Appends `ids` sorted and without repeats as the next row.
  void push_sorted_row(std::vector<Id>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    values_.insert(values_.end(), ids.begin(), ids.end());
    end_row();
  }

  // Row u lists the targets of the edges (u, v), which must be sorted; one
  // row for each of the `node_count` nodes.
  static Rows from_sorted_edges(const std::vector<std::pair<Id, Id>>& edges,
                                std::size_t node_count) {
    Rows rows;
    std::size_t next = 0;
    for (std::size_t node = 0; node < node_count; ++node) {
      for (; next < edges.size() && edges[next].first == node; ++next)
        rows.push(edges[next].second);
      rows.end_row();
    }
    return rows;
  }

  // Row v of the result lists, ascending, the rows of this one that hold v.
  Rows inverted(std::size_t value_count) const {
    std::vector<Id> counts(value_count + 1, 0);
    for (Id value : values_) ++counts[value + 1];
    for (std::size_t v = 0; v < value_count; ++v) counts[v + 1] += counts[v];
    Rows result;
    result.offsets_ = counts;
    result.values_.resize(values_.size());
    for (std::size_t row = 0; row < size(); ++row) {
      for (Id value : (*this)[row]) result.values_[counts[value]++] = static_cast<Id>(row);
    }
    return result;
  }

 private:
  std::vector<Id> offsets_{0};  // a run holds fewer than 2^32 ids
  std::vector<Id> values_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_ID_ROWS_H_

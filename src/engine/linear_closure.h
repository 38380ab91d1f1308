// The table as units over dense ids, and the linear closure over them.
#ifndef FDPRESERVE_ENGINE_LINEAR_CLOSURE_H_
#define FDPRESERVE_ENGINE_LINEAR_CLOSURE_H_

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "attributes/containers.h"
#include "support/id_rows.h"
#include "support/name_ids.h"
#include "support/returned_memory.h"

namespace fdpreserve::analysis {

// One unit per distinct left side, the right sides of its dependencies
// united; `first_dependency` gives, per unit, the table position of its first
// dependency (not when the table is taken). The names are copied, so the
// table may go once it is read.
struct InternedTable {
  NameIds names;
  Rows left;   // unit -> ids of its left side, ascending
  Rows right;  // unit -> ids of its united right sides, ascending
  std::vector<Id> first_dependency;

  explicit InternedTable(RunSeed seed) : names(seed) {}
  InternedTable(const DependencyTable& table, RunSeed seed);
  // The same, taking the table, whose dependencies are freed as they are
  // read; `each(unit, left_ids, right_ids)` sees every dependency in table
  // order, with the ids of its two sides ascending.
  template <typename Each>
  InternedTable(DependencyTable&& table, RunSeed seed, Each each);
  std::size_t unit_count() const { return left.size(); }

 private:
  void start_unit(const AttributeSet& left_side);
  void add_right(const AttributeSet& right_side);
  void end_unit();

  std::vector<Id> left_ids_;
  std::vector<Id> right_ids_;
};

template <typename Each>
InternedTable::InternedTable(DependencyTable&& table, RunSeed seed, Each each) : names(seed) {
  left.reserve(table.size(), table.size());
  right.reserve(table.size(), table.size());
  AttributeSet current_left;
  Id unit = kNoId;
  std::vector<Id> left_ids;
  std::vector<Id> right_ids;
  std::size_t position = 0;
  drain_returning_memory(table, [&](Dependency&& dependency) {
    if (unit == kNoId || !(current_left == dependency.left)) {
      if (unit != kNoId) end_unit();
      ++unit;
      current_left = std::move(dependency.left);
      first_dependency.push_back(static_cast<Id>(position));
      start_unit(current_left);
      left_ids = left_ids_;
      std::sort(left_ids.begin(), left_ids.end());
    }
    const std::size_t before = right_ids_.size();
    add_right(dependency.right);
    right_ids.assign(right_ids_.begin() + static_cast<std::ptrdiff_t>(before), right_ids_.end());
    std::sort(right_ids.begin(), right_ids.end());
    each(unit, std::as_const(left_ids), right_ids);
    ++position;
  });
  if (unit != kNoId) end_unit();
}

// Beeri and Bernstein's linear closure: a unit fires when its counter of
// missing left names drops to zero. `held` is both the start set and the
// result; `units_of_name` is left.inverted(held.size()).
void close_linear(const Rows& left, const Rows& right, const Rows& units_of_name,
                  std::vector<char>& held);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_LINEAR_CLOSURE_H_

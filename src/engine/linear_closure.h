// The table as units over dense ids, and the linear closure over them.
#ifndef FDPRESERVE_ENGINE_LINEAR_CLOSURE_H_
#define FDPRESERVE_ENGINE_LINEAR_CLOSURE_H_

#include <vector>

#include "attributes/containers.h"
#include "support/id_rows.h"
#include "support/name_ids.h"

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
  std::size_t unit_count() const { return left.size(); }

 private:
  void start_unit(const AttributeSet& left_side);
  void add_right(const AttributeSet& right_side);
  void end_unit();

  std::vector<Id> left_ids_;
  std::vector<Id> right_ids_;
};

// Beeri and Bernstein's linear closure: a unit fires when its counter of
// missing left names drops to zero. `held` is both the start set and the
// result; `units_of_name` is left.inverted(held.size()).
void close_linear(const Rows& left, const Rows& right, const Rows& units_of_name,
                  std::vector<char>& held);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_LINEAR_CLOSURE_H_

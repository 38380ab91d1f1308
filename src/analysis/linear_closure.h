// The table as units over dense ids, and the linear closure over them.
#ifndef FDPRESERVE_ANALYSIS_LINEAR_CLOSURE_H_
#define FDPRESERVE_ANALYSIS_LINEAR_CLOSURE_H_

#include <vector>

#include "analysis/id_rows.h"
#include "analysis/name_ids.h"
#include "attributes/containers.h"

namespace fdpreserve::analysis {

// One unit per distinct left side, the right sides of its dependencies
// united; `first_dependency` gives, per unit, the table position of its first
// dependency. Views into the table's names stay valid because the table is
// only read.
struct InternedTable {
  NameIds names;
  Rows left;   // unit -> ids of its left side, ascending
  Rows right;  // unit -> ids of its united right sides, ascending
  std::vector<std::size_t> first_dependency;

  InternedTable(const DependencyTable& table, RunSeed seed);
  std::size_t unit_count() const { return left.size(); }
};

// Beeri and Bernstein's linear closure: a unit fires when its counter of
// missing left names drops to zero. `held` is both the start set and the
// result; `units_of_name` is left.inverted(held.size()).
void close_linear(const Rows& left, const Rows& right, const Rows& units_of_name,
                  std::vector<char>& held);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ANALYSIS_LINEAR_CLOSURE_H_

// The order in which the engine searches its units.
#ifndef FDPRESERVE_ENGINE_SEARCH_ORDER_H_
#define FDPRESERVE_ENGINE_SEARCH_ORDER_H_

#include <span>
#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// The units downstream first: strongly connected components of the graph
// from each name to the units whose left sides hold it and from each unit
// to the names of its right side, in reverse topological order. A unit goes
// by the most upstream of its derivable left names (of all its left names
// when none is derivable); ties keep unit order. So a search along a chain
// finds the units further down proven already. `units_of_name` is
// left.inverted(name count), `derivable` holds one flag per name.
std::vector<Id> downstream_order(const Rows& left, const Rows& right, const Rows& units_of_name,
                                 std::span<const char> derivable);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_SEARCH_ORDER_H_

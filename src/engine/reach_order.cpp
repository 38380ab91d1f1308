/*
 * Numbers the strong components of a graph of classes and units, then lists each sub-scheme's
 * derivable names by that number, the order in which may_add moves its cursor.
 */
#include "engine/reach_order.h"

#include <algorithm>
#include <utility>

#include "support/strong_components.h"

namespace fdpreserve::analysis {

void ReachOrder::build(const UnitClasses& classes, const Rows& scheme_names,
                       std::span<const char> derivable) {
  const std::size_t unit_count = classes.left.size();
  {
    std::vector<std::pair<Id, Id>> edges;
    edges.reserve(classes.left.value_count() + classes.right.value_count());
    for (Id unit = 0; unit < unit_count; ++unit) {
      const Id node = static_cast<Id>(classes.count + unit);
      // Unit nodes follow the classes: with 5 classes, unit 2 is node 7.
      for (Id c : classes.left[unit]) edges.emplace_back(c, node);
      for (Id c : classes.right[unit]) edges.emplace_back(node, c);
    }
    std::sort(edges.begin(), edges.end());
    const Rows successors = Rows::from_sorted_edges(edges, classes.count + unit_count);
    // Swapping frees the edge list before the component search; clear() would keep its capacity.
    std::vector<std::pair<Id, Id>>().swap(edges);
    strong_components(successors, {}, reach_of_class_);
    // Drops the numbers of the unit nodes, which sit behind those of the classes.
    reach_of_class_.resize(classes.count);
  }
  std::vector<Id> ids;
  for (Id scheme = 0; scheme < scheme_names.size(); ++scheme) {
    ids.clear();
    for (Id name : scheme_names[scheme]) {
      // A name without a class has no place to sort by.
      if (classes.class_of[name] != kNoId && derivable[name]) ids.push_back(name);
    }
    std::sort(ids.begin(), ids.end(), [&](Id a, Id b) {
      return reach_of_class_[classes.class_of[a]] < reach_of_class_[classes.class_of[b]];
    });
    for (Id name : ids) by_reach_.push(name);
    // Ended even when empty, so that row numbers stay sub-scheme ids; may_add is false on an empty
    // row.
    by_reach_.end_row();
  }
  cursor_.resize(scheme_names.size());
  built_ = true;
}

}  // namespace fdpreserve::analysis

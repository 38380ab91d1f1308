// The reach order: which classes a class can lead to, so that a closure
// that has left a sub-scheme for good is not followed further.
#ifndef FDPRESERVE_ENGINE_REACH_ORDER_H_
#define FDPRESERVE_ENGINE_REACH_ORDER_H_

#include <span>
#include <vector>

#include "engine/unit_classes.h"
#include "support/id_rows.h"
#include "support/stamped.h"

namespace fdpreserve::analysis {

// For runs where every search may run to its final R. The classes are the
// components of the graph from each left class of a unit to the unit and
// from the unit to each class it gains, numbered so that a class leads only
// to classes numbered as high or lower. With each sub-scheme's derivable
// names in that order, lowest first, a class entering the closure of S
// below every name of S that R lacks can add none of them, now or later. On
// a chain that leaves a sub-scheme for good, such as a0 -> b1 -> a1 -> b2 ...
// over {ai, bi}, the closure of a0 in {a0, b0} then stops at once instead
// of running the whole chain in every search. A run that stops at the
// first lost dependency runs at most one search to its end and does
// without.
class ReachOrder {
 public:
  explicit ReachOrder(const Epoch& epoch) : cursor_(epoch, 0) {}

  bool built() const { return built_; }

  // Built at the first search that needs it, so that a run settled by
  // certificates never pays for it.
  void build(const UnitClasses& classes, const Rows& scheme_names, std::span<const char> derivable);

  // False when the closure of S growing from the class can add no name of
  // S to R: every name it could lead to lies outside S or in R, and as R
  // only grows in a search, that stays so. `reached` tells whether a name
  // is in R.
  template <typename Reached>
  bool may_add(Id scheme, Id class_id, std::span<const Id> class_of, const Reached& reached) {
    const auto row = by_reach_[scheme];
    Id& at = cursor_.at(scheme);
    while (at < row.size() && reached(row[at])) ++at;
    return at < row.size() && reach_of_class_[class_of[row[at]]] <= reach_of_class_[class_id];
  }

 private:
  bool built_ = false;
  std::vector<Id> reach_of_class_;  // class -> its place in reach order
  Rows by_reach_;                   // sub-scheme -> its derivable names, lowest reach first
  StampedArray<Id> cursor_;         // in by_reach_: the names before it are in R
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_REACH_ORDER_H_

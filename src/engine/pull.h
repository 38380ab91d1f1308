// The pull: a sub-scheme's first handed name of few sub-schemes brings
// along the reached names of many.
#ifndef FDPRESERVE_ENGINE_PULL_H_
#define FDPRESERVE_ENGINE_PULL_H_

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "engine/preservation_engine.h"
#include "support/id_rows.h"

namespace fdpreserve::analysis {

// A name in more than EngineLimits::light_schemes sub-schemes is handed out
// in its own rounds, which go in the order of the sub-schemes' ids, and
// would reach a sub-scheme near the search only after every one before it.
// So the first name of few sub-schemes handed to S in a search brings along
// the names of R in many sub-schemes that S holds. (A name of many
// sub-schemes brings none: the rounds of the others run beside its own. Nor
// does a search being completed, whose steps have a budget of their own:
// there the sub-schemes would enter those names before they are done, and
// hold a closure entry each.) Its cost is one pass over the reached names
// of many sub-schemes, once per sub-scheme per search. Whether S has
// pulled in this search is kept in the search core's record of S, beside
// the other fields that a hand-off reads.
//
// Cap. A pull can gain at most the names that S and R share, so it walks
// the shorter of the two lists: the reached names of many sub-schemes,
// each looked up in S, or the names of S, each asked whether it is one of
// them. A pull costs min(|S|, heavy names of R) steps, and a search at most
// the sum of |S| over the sub-schemes it hands a name to, which is no more
// than the input.
class Pull {
 public:
  explicit Pull(const EngineLimits& limits) : on_(limits.pull) {}

  bool on() const { return on_; }

  // No name of R yet, for a new search.
  void clear() { heavy_reached_.clear(); }

  // A name of many sub-schemes, in a class, entered R.
  void reached(Id name) { heavy_reached_.push_back(name); }

  // The names of R in many sub-schemes that S holds (`members`, ordered by
  // class, then id), each given to `hand`; `pulled(name)` tells a name of S
  // that this search's pull gives (in R, in many sub-schemes, in a class).
  template <typename Pulled, typename Hand>
  void pull(std::span<const Id> members, std::span<const Id> class_of, EngineWork& work,
            const Pulled& pulled, const Hand& hand) const {
    const std::size_t steps = std::min(members.size(), heavy_reached_.size());
    work.distributions += steps;
    if (steps > work.largest_pull) work.largest_pull = steps;
    if (members.size() < heavy_reached_.size()) {
      for (Id name : members) {
        if (pulled(name)) hand(name);
      }
      return;
    }
    const auto by_class = [&](Id a, Id b) {
      return std::pair(class_of[a], a) < std::pair(class_of[b], b);
    };
    for (Id name : heavy_reached_) {
      if (std::binary_search(members.begin(), members.end(), name, by_class)) hand(name);
    }
  }

 private:
  bool on_;
  std::vector<Id> heavy_reached_;  // names of R in many sub-schemes, in a class
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_PULL_H_

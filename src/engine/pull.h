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
class Pull {
 public:
  explicit Pull(const EngineLimits& limits) : on_(limits.pull) {}

  bool on() const { return on_; }

  // No name of R yet, for a new search.
  void clear() { heavy_reached_.clear(); }

  // A name of many sub-schemes, in a class, entered R.
  void reached(Id name) { heavy_reached_.push_back(name); }

  // The names of R in many sub-schemes that S holds (`members`, ordered by
  // class, then id), each given to `hand`.
  template <typename Hand>
  void pull(std::span<const Id> members, std::span<const Id> class_of, EngineWork& work,
            const Hand& hand) const {
    const auto by_class = [&](Id a, Id b) {
      return std::pair(class_of[a], a) < std::pair(class_of[b], b);
    };
    for (Id name : heavy_reached_) {
      ++work.distributions;
      if (std::binary_search(members.begin(), members.end(), name, by_class)) hand(name);
    }
  }

 private:
  bool on_;
  std::vector<Id> heavy_reached_;  // names of R in many sub-schemes, in a class
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_PULL_H_

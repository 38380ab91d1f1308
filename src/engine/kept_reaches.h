// Kept reached sets: the final R of a long search, kept for the searches
// after it.
#ifndef FDPRESERVE_ENGINE_KEPT_REACHES_H_
#define FDPRESERVE_ENGINE_KEPT_REACHES_H_

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/preservation_engine.h"
#include "support/id_rows.h"
#include "support/stamped.h"

namespace fdpreserve::analysis {

// A search still running after a number of steps is completed to its final
// R, which is kept. A later search that reaches that unit's left side
// reaches all of that R at once; when its own left side lies in that R, the
// two are equal and it stops there. Around a ring every search reaches the
// whole ring, and one kept R serves them all. The ids kept and the steps
// spent completing have a budget of a fixed multiple of the input's ids
// (EngineLimits::kept_ids_per_id, completion_steps_per_id); a spent budget
// only makes later searches do their own work.
class KeptReaches {
 public:
  // Steps per name of a search's unit, on top of
  // EngineLimits::long_search_steps, after which the search is completed.
  static constexpr std::size_t kLongSearchStepsPerName = 8;

  explicit KeptReaches(const Epoch& epoch) : used_(epoch, 0) {}

  void start(const EngineLimits& limits, std::size_t unit_count, std::size_t ids_in_input) {
    on_ = limits.kept_reaches;
    long_search_steps_ = limits.long_search_steps;
    ids_left_ = limits.kept_ids_per_id * ids_in_input;
    completion_steps_left_ = limits.completion_steps_per_id * ids_in_input;
    unit_reach_.assign(unit_count, kNoId);
  }

  // The step of a search, of a unit of `unit_names` names, at which it is
  // completed if it is still running.
  std::size_t long_search(std::size_t unit_names) const {
    return long_search_steps_ + kLongSearchStepsPerName * unit_names;
  }

  // True when a long search of `unit` is to be completed: the shortcut is
  // on, its budget not spent, and no R is kept for the unit yet.
  bool should_complete(Id unit) const {
    return on_ && completion_steps_left_ != 0 && unit_reach_[unit] == kNoId;
  }

  // One step of completing a search; false once the budget is spent, and
  // the search then stops as a plain search does.
  bool completion_step() { return completion_steps_left_ != 0 && --completion_steps_left_ != 0; }

  // Keeps `reached` as the final R of the unit's left side (of no unit's,
  // for kNoId) if the budget allows; returns its id, or kNoId.
  Id keep(Id unit, const std::vector<Id>& reached) {
    if (reached.size() > ids_left_) {
      ids_left_ = 0;
      return kNoId;
    }
    ids_left_ -= reached.size();
    std::vector<Id> names = reached;
    std::sort(names.begin(), names.end());
    const Id reach = static_cast<Id>(reaches_.size());
    if (unit != kNoId) unit_reach_[unit] = reach;
    reaches_.push_back(std::move(names));
    used_.resize(reaches_.size());
    return reach;
  }

  // The kept R of the unit's left side, or kNoId.
  Id of_unit(Id unit) const { return unit_reach_[unit]; }
  // A search of the unit joined that kept R: it is the unit's as well.
  void share(Id unit, Id reach) {
    if (unit_reach_[unit] == kNoId) unit_reach_[unit] = reach;
  }

  // The names of a kept R that entered it in its search (the free names
  // are in every R, and not listed), ascending.
  const std::vector<Id>& names(Id reach) const { return reaches_[reach]; }
  bool holds(Id reach, Id name) const {
    return std::binary_search(reaches_[reach].begin(), reaches_[reach].end(), name);
  }

  // True the first time the search uses the kept R.
  bool first_use(Id reach) {
    if (used_.has(reach)) return false;
    used_.mark(reach);
    return true;
  }

 private:
  bool on_ = true;
  std::size_t long_search_steps_ = 0;
  std::size_t ids_left_ = 0;               // ids that kept sets may still hold
  std::size_t completion_steps_left_ = 0;  // steps that completing may still spend
  std::vector<Id> unit_reach_;             // unit -> its kept final R, or kNoId
  std::vector<std::vector<Id>> reaches_;
  StampedArray<char> used_;  // reached in this search already
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_KEPT_REACHES_H_

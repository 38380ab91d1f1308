/*
 * Turns a run's sub-schemes and dependencies into compact rows of integer ids. Names are interned
 * through one shared table, with a scratch vector that each call clears before use. A left side is
 * sorted and looked up to find its unit, while right names pile up as (unit, id) pairs. The
 * closing step consumes all of this: it drops ids that no dependency uses, then groups the pairs
 * into one row per unit.
 */
#include "engine/engine_input.h"

#include <algorithm>
#include <string_view>

#include "support/returned_memory.h"

namespace fdpreserve::analysis {

void EngineInput::add_scheme(const AttributeSet& scheme) {
  ids_.clear();
  names_.intern_all(scheme, ids_);
  schemes_.push_sorted_row(ids_);
}

void EngineInput::add_schemes(Decomposition&& decomposition) {
  drain_returning_memory(decomposition, [&](AttributeSet&& scheme) { add_scheme(scheme); });
}

std::size_t EngineInput::add_dependency(const Dependency& dependency) {
  // Frozen before this dependency's own names are interned, so an id at or above it was first seen
  // in some dependency, this one or an earlier one.
  if (scheme_name_count_ == static_cast<std::size_t>(-1)) scheme_name_count_ = names_.size();
  std::size_t unknown = 0;
  ids_.clear();
  names_.intern_all(dependency.left, ids_);
  for (Id id : ids_) unknown += id >= scheme_name_count_;
  const Id unit = unit_of(ids_);
  ids_.clear();
  names_.intern_all(dependency.right, ids_);
  for (Id id : ids_) {
    unknown += id >= scheme_name_count_;
    rights_.emplace_back(unit, id);
  }
  return unknown;
}

// The names of a set are distinct, so its ids are too: sorting them gives
// the row.
Id EngineInput::unit_of(std::vector<Id>& left_ids) {
  std::sort(left_ids.begin(), left_ids.end());
  if (last_unit_ != kNoId && same_row(last_unit_, left_ids)) return last_unit_;
  // Room is made before the probe, because add() reuses the slot found and growth in between could
  // move it.
  units_.reserve_more(1);
  const std::uint64_t hash = units_.hash(std::string_view(
      reinterpret_cast<const char*>(left_ids.data()), left_ids.size() * sizeof(Id)));
  const std::size_t slot = units_.probe(hash, [&](Id unit) { return same_row(unit, left_ids); });
  if (units_[slot] != kNoId) return last_unit_ = units_[slot];
  // The row goes in at the index that the table gives the new unit, so both must grow together.
  for (Id id : left_ids) left_.push(id);
  left_.end_row();
  return last_unit_ = units_.add(slot, hash);
}

bool EngineInput::same_row(Id unit, const std::vector<Id>& ids) const {
  const auto row = left_[unit];
  return std::equal(row.begin(), row.end(), ids.begin(), ids.end());
}

EngineInput::Finished EngineInput::finish() && {
  // Both counts are taken first, since names_ is reset just below and left_ is emptied before the
  // grouping needs them.
  const std::size_t name_count = names_.size();
  const std::size_t unit_count = this->unit_count();
  names_ = NameIds(seed_);
  units_.release();
  std::vector<Id>().swap(ids_);

  // The names the dependencies hold keep their order among themselves, so
  // rows of ascending ids stay ascending when renumbered.
  std::vector<Id> new_id(name_count, kNoId);
  for (Id id : left_.values()) new_id[id] = 0;
  for (const auto& [unit, id] : rights_) new_id[id] = 0;
  Id kept = 0;
  // With five names of which 1, 3 and 4 are marked, these become 0, 1 and 2, and kept ends at 3.
  for (Id& id : new_id) {
    if (id != kNoId) id = kept++;
  }
  const bool renumbered = kept != name_count;
  Finished result;
  result.name_count = kept;
  auto renumber = [&](const Rows& rows, Rows& into) {
    into.reserve(rows.size(), rows.value_count());
    for (std::size_t row = 0; row < rows.size(); ++row) {
      for (Id id : rows[row]) {
        if (new_id[id] != kNoId) into.push(new_id[id]);
      }
      // A row left without names still ends here, so later rows keep their positions.
      into.end_row();
    }
  };
  if (renumbered) {
    renumber(left_, result.left);
    left_ = Rows();
  } else {
    result.left = std::move(left_);
  }

  // The right names grouped by unit (a counting sort), then each row
  // sorted, without repeats.
  std::vector<Id> end(unit_count + 1, 0);
  // Pairs (0,5), (1,2), (0,3) give end = {0,2,1}, then starts {0,2,3}; placing them advances
  // end[0] to 2 and end[1] to 3, the ends of their groups.
  for (const auto& [unit, id] : rights_) ++end[unit + 1];
  for (std::size_t unit = 0; unit < unit_count; ++unit) end[unit + 1] += end[unit];
  std::vector<Id> grouped(rights_.size());
  for (const auto& [unit, id] : rights_) grouped[end[unit]++] = renumbered ? new_id[id] : id;
  std::vector<std::pair<Id, Id>>().swap(rights_);
  result.right.reserve(unit_count, grouped.size());
  std::size_t begin = 0;
  for (std::size_t unit = 0; unit < unit_count; ++unit) {
    const auto first = grouped.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = grouped.begin() + static_cast<std::ptrdiff_t>(end[unit]);
    std::sort(first, last);
    for (auto it = first; it != last; ++it) {
      if (it == first || *it != *(it - 1)) result.right.push(*it);
    }
    result.right.end_row();
    begin = end[unit];
  }

  if (renumbered) {
    renumber(schemes_, result.schemes);
  } else {
    result.schemes = std::move(schemes_);
  }
  schemes_ = Rows();
  return result;
}

}  // namespace fdpreserve::analysis

/*
 * Turns sub-schemes and dependencies from sets of names into rows of ascending ids. Adding interns
 * the names, sorts the ids in the shared buffer ids_ and looks the row up in a hash table, so
 * equal sub-schemes share a row and equal left sides share a unit. Right names wait as (unit, id)
 * pairs until finish(), which consumes the object, drops names that no dependency holds and groups
 * the pairs by unit. Everything must be added before finish() is called.
 */
#include "analysis/engine_input.h"

#include <algorithm>
#include <string_view>

#include "analysis/returned_memory.h"

namespace fdpreserve::analysis {

// The names of a set are distinct, so its ids are too: sorting them gives
// the row.
void EngineInput::add_scheme(const AttributeSet& scheme) {
  ids_.clear();
  names_.intern_all(scheme, ids_);
  std::sort(ids_.begin(), ids_.end());
  row_of(schemes_, scheme_table_, ids_);
}

void EngineInput::add_schemes(Decomposition&& decomposition) {
  drain_returning_memory(decomposition, [&](AttributeSet&& scheme) { add_scheme(scheme); });
}

void EngineInput::add_dependency(const Dependency& dependency) {
  ids_.clear();
  names_.intern_all(dependency.left, ids_);
  std::sort(ids_.begin(), ids_.end());
  // A left side equal to the previous one takes its unit again without hashing.
  const Id unit = last_unit_ != kNoId && same_row(left_, last_unit_, ids_)
                      ? last_unit_
                      : row_of(left_, unit_table_, ids_);
  last_unit_ = unit;
  ids_.clear();
  names_.intern_all(dependency.right, ids_);
  // Dependencies of one unit may repeat a right name here; finish() removes the repeats.
  for (Id id : ids_) rights_.emplace_back(unit, id);
}

Id EngineInput::row_of(Rows& rows, RowTable& table, const std::vector<Id>& ids) {
  // At most half the slots are filled, so probing always meets an empty one: with 64 slots, 32
  // rows and one more give 66 > 64. Growing changes the mask, so it comes before the slot is
  // computed.
  if (2 * (rows.size() + 1) > table.slots.size()) grow(table);
  const auto low = static_cast<std::uint32_t>(row_hash(ids));
  const std::size_t mask = table.slots.size() - 1;
  std::size_t slot = low & mask;
  for (; table.slots[slot] != kNoId; slot = (slot + 1) & mask) {
    const Id row = table.slots[slot];
    // Different rows can share the 32 stored hash bits, so the ids themselves decide.
    if (table.hashes[row] == low && same_row(rows, row, ids)) return row;
  }
  const auto row = static_cast<Id>(rows.size());
  table.hashes.push_back(low);
  for (Id id : ids) rows.push(id);
  rows.end_row();
  table.slots[slot] = row;
  return row;
}

std::uint64_t EngineInput::row_hash(const std::vector<Id>& ids) const {
  return keyed_hash(
      std::string_view(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(Id)), seed_);
}

bool EngineInput::same_row(const Rows& rows, Id row, const std::vector<Id>& ids) {
  const auto values = rows[row];
  return std::equal(values.begin(), values.end(), ids.begin(), ids.end());
}

void EngineInput::grow(RowTable& table) {
  // Doubling from 64 keeps the size a power of two, which the mask needs.
  table.slots.assign(table.slots.empty() ? 64 : 2 * table.slots.size(), kNoId);
  const std::size_t mask = table.slots.size() - 1;
  for (Id row = 0; row < table.hashes.size(); ++row) {
    std::size_t slot = table.hashes[row] & mask;
    while (table.slots[slot] != kNoId) slot = (slot + 1) & mask;
    table.slots[slot] = row;
  }
}

EngineInput::Finished EngineInput::finish() && {
  const std::size_t name_count = names_.size();
  const std::size_t unit_count = this->unit_count();
  names_ = NameIds(seed_);
  scheme_table_ = RowTable();
  unit_table_ = RowTable();
  std::vector<Id>().swap(ids_);

  // The names the dependencies hold keep their order among themselves, so
  // rows of ascending ids stay ascending when renumbered.
  std::vector<Id> new_id(name_count, kNoId);
  // Zero only marks a name as used; the numbers follow below. With ids 1 and 4 of five used, they
  // become 0 and 1.
  for (Id id : left_.values()) new_id[id] = 0;
  for (const auto& [unit, id] : rights_) new_id[id] = 0;
  Id kept = 0;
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
        // A sub-scheme can end up empty here, yet keeps its row.
        if (new_id[id] != kNoId) into.push(new_id[id]);
      }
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
  // Counts go one place up, so the sums give each unit's start, and placing the pairs moves it to
  // the unit's end: for 2 and 3 pairs, 0,2,5 becomes 2,5,5.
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
    // A unit without right names still gets a row, which keeps right and left rows aligned.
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

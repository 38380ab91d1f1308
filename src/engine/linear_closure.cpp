/*
 * Turns a dependency table into units over dense ids and closes a set of names under them by
 * counting. attribute_closure interns the table, marks the start names in `held`, lets
 * close_linear grow that in place, and maps the ids back to names. While a unit is read,
 * start_unit, add_right and end_unit must run in that order, since they share the scratch id
 * vectors.
 */
#include "engine/linear_closure.h"

#include <algorithm>
#include <string_view>

#include "engine/preservation.h"

namespace fdpreserve {

namespace analysis {

// The table is ordered by left side, so the dependencies of one unit are
// adjacent.
InternedTable::InternedTable(const DependencyTable& table, RunSeed seed) : names(seed) {
  left.reserve(table.size(), table.size());
  right.reserve(table.size(), table.size());
  const AttributeSet* current_left = nullptr;
  std::size_t position = 0;
  for (const Dependency& dependency : table) {
    // Only the previous left side is compared, so equal left sides that were not adjacent would
    // become separate units.
    if (current_left == nullptr || !(*current_left == dependency.left)) {
      if (current_left != nullptr) end_unit();
      current_left = &dependency.left;
      first_dependency.push_back(static_cast<Id>(position));
      start_unit(dependency.left);
    }
    add_right(dependency.right);
    ++position;
  }
  if (current_left != nullptr) end_unit();
}

void InternedTable::start_unit(const AttributeSet& left_side) {
  left_ids_.clear();
  right_ids_.clear();
  names.intern_all(left_side, left_ids_);
}

void InternedTable::add_right(const AttributeSet& right_side) {
  names.intern_all(right_side, right_ids_);
}

void InternedTable::end_unit() {
  left.push_sorted_row(left_ids_);
  right.push_sorted_row(right_ids_);
}

void close_linear(const Rows& left, const Rows& right, const Rows& units_of_name,
                  std::vector<char>& held) {
  std::vector<Id> missing(left.size());
  std::vector<Id> queue;
  for (Id id = 0; id < held.size(); ++id) {
    if (held[id]) queue.push_back(id);
  }
  auto fire = [&](Id unit) {
    for (Id name : right[unit]) {
      if (!held[name]) {
        held[name] = 1;
        queue.push_back(name);
      }
    }
  };
  // A unit with an empty left side must fire here, as no name would ever count it down. Firing
  // only queues names, so no counter is decremented before all are set.
  for (Id unit = 0; unit < left.size(); ++unit) {
    missing[unit] = static_cast<Id>(left[unit].size());
    if (missing[unit] == 0) fire(unit);
  }
  // Indexed because firing appends to the queue. A name is queued once, so a left side {a, b}
  // counts 2, 1, 0 and fires once.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for (Id unit : units_of_name[queue[head]]) {
      if (--missing[unit] == 0) fire(unit);
    }
  }
}

}  // namespace analysis

AttributeSet attribute_closure(const DependencyTable& table, const AttributeSet& start) {
  using namespace analysis;
  const InternedTable interned(table, draw_run_seed());
  std::vector<char> held(interned.names.size(), 0);
  for (std::string_view name : start) {
    // A start name that the table lacks has no id; the final union with `start` keeps it.
    const Id id = interned.names.find(name);
    if (id != kNoId) held[id] = 1;
  }
  close_linear(interned.left, interned.right, interned.left.inverted(interned.names.size()), held);
  // Inserted in ascending order, each name is an append to the set.
  std::vector<std::string_view> names;
  for (Id id = 0; id < held.size(); ++id) {
    if (held[id]) names.push_back(interned.names.name(id));
  }
  std::sort(names.begin(), names.end());
  AttributeSet derived;
  for (std::string_view name : names) derived.insert(name);
  return attribute_union(start, derived);
}

}  // namespace fdpreserve

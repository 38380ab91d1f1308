#include "engine/groups.h"

#include <algorithm>
#include <utility>

#include "support/strong_components.h"

namespace fdpreserve::analysis {

Groups no_groups(const UnitClasses& classes) {
  Groups groups;
  groups.group_of_unit.assign(classes.left.size(), kNoId);
  groups.owner.assign(classes.count, kNoId);
  return groups;
}

Groups find_groups(const UnitClasses& classes, std::size_t step_budget) {
  const std::size_t unit_count = classes.left.size();
  std::vector<std::pair<Id, Id>> edges;
  {
    std::vector<Id> mark(classes.count, kNoId);
    std::size_t steps_left = step_budget;
    for (Id unit = 0; unit < unit_count && steps_left != 0; ++unit) {
      if (classes.left[unit].empty()) continue;
      for (Id c : classes.left[unit]) mark[c] = unit;
      for (Id c : classes.right[unit]) mark[c] = unit;
      auto candidates_of = [&](Id c) {
        for (Id other : classes.units_watching[c]) {
          if (other == unit || steps_left == 0) continue;
          bool implied = true;
          for (Id d : classes.left[other]) {
            --steps_left;
            if (mark[d] != unit) {
              implied = false;
              break;
            }
            if (steps_left == 0) break;
          }
          if (implied && steps_left != 0) edges.emplace_back(unit, other);
        }
      };
      for (Id c : classes.left[unit]) candidates_of(c);
      for (Id c : classes.right[unit]) candidates_of(c);
    }
  }
  Groups groups = no_groups(classes);
  if (edges.empty()) return groups;  // no unit implies another: no group
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const Rows successors = Rows::from_sorted_edges(edges, unit_count);
  std::vector<std::pair<Id, Id>>().swap(edges);
  std::vector<Id> component;
  const Id component_count = strong_components(successors, {}, component);
  std::vector<Id> size(component_count, 0);
  for (Id unit = 0; unit < unit_count; ++unit) ++size[component[unit]];
  std::vector<Id> group_of_component(component_count, kNoId);
  Id group_count = 0;
  std::vector<std::pair<Id, Id>> group_classes;  // (group, class)
  for (Id unit = 0; unit < unit_count; ++unit) {
    const Id c = component[unit];
    if (size[c] < 2) continue;
    if (group_of_component[c] == kNoId) group_of_component[c] = group_count++;
    const Id group = group_of_component[c];
    groups.group_of_unit[unit] = group;
    for (Id d : classes.left[unit]) group_classes.emplace_back(group, d);
    for (Id d : classes.right[unit]) group_classes.emplace_back(group, d);
  }
  groups.count = group_count;
  std::sort(group_classes.begin(), group_classes.end());
  group_classes.erase(std::unique(group_classes.begin(), group_classes.end()), group_classes.end());
  // A class belongs to the first group that holds it; other groups that
  // hold it enter it as a class of its own.
  for (auto [group, c] : group_classes) {
    if (groups.owner[c] == kNoId) groups.owner[c] = group;
  }
  std::size_t next = 0;
  for (Id group = 0; group < group_count; ++group) {
    for (; next < group_classes.size() && group_classes[next].first == group; ++next) {
      const Id c = group_classes[next].second;
      if (groups.owner[c] != group) groups.extras.push(c);
    }
    groups.extras.end_row();
  }
  // Units outside a group that watch one of its classes.
  Rows watching;
  watching.reserve(unit_count, unit_count);
  for (Id unit = 0; unit < unit_count; ++unit) {
    if (!classes.left[unit].empty()) {
      const Id group = groups.owner[classes.left[unit].front()];
      if (group != kNoId && group != groups.group_of_unit[unit]) watching.push(group);
    }
    watching.end_row();
  }
  groups.units_watching = watching.inverted(group_count);
  return groups;
}

}  // namespace fdpreserve::analysis

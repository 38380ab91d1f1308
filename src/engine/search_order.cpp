/*
 * Ranks the units by building one graph over names and units, numbering its strongly connected
 * components, and counting-sorting the units by a component taken from their left names.
 */
#include "engine/search_order.h"

#include <algorithm>
#include <cstddef>

#include "support/strong_components.h"

namespace fdpreserve::analysis {

std::vector<Id> downstream_order(const Rows& left, const Rows& right, const Rows& units_of_name,
                                 std::span<const char> derivable) {
  const std::size_t name_count = units_of_name.size();
  const std::size_t unit_count = left.size();
  Rows graph;
  graph.reserve(name_count + unit_count, left.value_count() + right.value_count());
  // Names are nodes 0 to name_count - 1 and unit u is node name_count + u, so the name rows must
  // go in first: with 3 names, unit 1 is node 4.
  for (Id name = 0; name < name_count; ++name) {
    for (Id unit : units_of_name[name]) graph.push(static_cast<Id>(name_count + unit));
    graph.end_row();
  }
  for (Id unit = 0; unit < unit_count; ++unit) {
    for (Id name : right[unit]) graph.push(name);
    graph.end_row();
  }
  std::vector<Id> component;
  const Id component_count = strong_components(graph, {}, component);
  std::vector<Id> key(unit_count, 0);
  for (Id unit = 0; unit < unit_count; ++unit) {
    // Components are numbered in reverse topological order, so the maximum is the most upstream
    // one. An empty left side leaves the key at 0.
    Id any = 0;
    Id most_upstream = 0;
    bool has_derivable = false;
    for (Id name : left[unit]) {
      any = std::max(any, component[name]);
      if (derivable[name]) {
        most_upstream = std::max(most_upstream, component[name]);
        has_derivable = true;
      }
    }
    key[unit] = has_derivable ? most_upstream : any;
  }
  // By key, ties in unit order: a counting sort, since the keys are
  // component numbers.
  std::vector<Id> start(component_count + std::size_t{1}, 0);
  // Keys 1, 0, 1 make start 0, 1, 3 after the sums, and the order 1, 0, 2.
  for (Id unit = 0; unit < unit_count; ++unit) ++start[key[unit] + 1];
  for (Id c = 0; c < component_count; ++c) start[c + 1] += start[c];
  std::vector<Id> order(unit_count);
  for (Id unit = 0; unit < unit_count; ++unit) order[start[key[unit]]++] = unit;
  return order;
}

}  // namespace fdpreserve::analysis

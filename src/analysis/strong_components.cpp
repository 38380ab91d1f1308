/*
 * Groups the nodes of a directed graph into strongly connected components, and derives such a
 * graph from paired rows of names. name_classes turns each unit whose left row has exactly one
 * unskipped name into edges from that name to the unskipped names on the right. It passes the
 * sorted edges, as rows, to strong_components, which fills the caller's vector and returns the
 * count.
 */
#include "analysis/strong_components.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace fdpreserve::analysis {

// Tarjan's algorithm: a component is numbered when its root leaves the
// path, after every component it reaches.
Id strong_components(const Rows& successors, const std::vector<char>& skip,
                     std::vector<Id>& component) {
  const std::size_t n = successors.size();
  auto skipped = [&](Id node) { return !skip.empty() && skip[node]; };
  component.assign(n, kNoId);
  std::vector<Id> order(n, kNoId), low(n, 0), stack, path;
  std::vector<std::uint32_t> next_edge(n, 0);
  Id visited = 0;
  Id count = 0;
  for (Id root = 0; root < n; ++root) {
    if (skipped(root) || order[root] != kNoId) continue;
    path.push_back(root);
    order[root] = low[root] = visited++;
    stack.push_back(root);
    while (!path.empty()) {
      const Id node = path.back();
      const auto edges = successors[node];
      if (next_edge[node] < edges.size()) {
        const Id target = edges[next_edge[node]++];
        if (skipped(target)) continue;
        if (order[target] == kNoId) {
          order[target] = low[target] = visited++;
          stack.push_back(target);
          path.push_back(target);
        } else if (component[target] == kNoId) {
          // A visited target without a component is still on the stack, so node can reach back to
          // it. With edges 0->1, 1->0 and 1->2, low[1] becomes 0, node 2 closes as component 0,
          // then 1 and 0 leave together as component 1.
          low[node] = std::min(low[node], order[target]);
        }
        continue;
      }
      path.pop_back();
      if (!path.empty()) low[path.back()] = std::min(low[path.back()], low[node]);
      if (low[node] == order[node]) {
        Id member;
        do {
          member = stack.back();
          stack.pop_back();
          component[member] = count;
        } while (member != node);
        ++count;
      }
    }
  }
  return count;
}

}  // namespace fdpreserve::analysis

namespace fdpreserve::analysis {

// Unlike strong_components, this indexes skip without testing for empty, so it needs an entry for
// every name in the rows.
Id name_classes(const Rows& left, const Rows& right, std::size_t name_count,
                const std::vector<char>& skip, std::vector<Id>& class_of) {
  std::vector<std::pair<Id, Id>> edges;
  for (std::size_t unit = 0; unit < left.size(); ++unit) {
    Id single = kNoId;
    std::size_t outside = 0;
    for (Id name : left[unit]) {
      if (!skip[name]) {
        single = name;
        ++outside;
      }
    }
    if (outside != 1) continue;
    for (Id name : right[unit]) {
      if (!skip[name]) edges.emplace_back(single, name);
    }
  }
  std::sort(edges.begin(), edges.end());
  const Rows successors = Rows::from_sorted_edges(edges, name_count);
  // Swapping with a temporary frees the edge storage before the search allocates its own vectors;
  // clear() would keep the capacity.
  std::vector<std::pair<Id, Id>>().swap(edges);
  return strong_components(successors, skip, class_of);
}

}  // namespace fdpreserve::analysis

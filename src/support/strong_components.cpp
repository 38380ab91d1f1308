/*
 * Groups graph nodes that can reach one another, using one depth-first search that keeps its own
 * path instead of recursing. name_classes reduces its units to a sorted edge list, turns that into
 * successor rows and runs the same search, so its numbering and its kNoId entries come from there.
 */
#include "support/strong_components.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace fdpreserve::analysis {

// Tarjan's algorithm: a component is numbered when its root leaves the
// path, after every component it reaches. The state of a node is one
// record, so that following an edge to a node met before reads one cache
// line rather than one line in each of four arrays.
Id strong_components(const Rows& successors, const std::vector<char>& skip,
                     std::vector<Id>& component) {
  struct Node {
    Id order = kNoId;
    Id low = 0;
    Id next_edge = 0;
    Id component = kNoId;
  };
  const std::size_t n = successors.size();
  auto skipped = [&](Id node) { return !skip.empty() && skip[node]; };
  std::vector<Node> nodes(n);
  // `stack` holds visited nodes that have no component yet; `path` holds those whose edges are
  // still being followed.
  std::vector<Id> stack, path;
  Id visited = 0;
  Id count = 0;
  for (Id root = 0; root < n; ++root) {
    if (skipped(root) || nodes[root].order != kNoId) continue;
    path.push_back(root);
    nodes[root].order = nodes[root].low = visited++;
    stack.push_back(root);
    while (!path.empty()) {
      const Id node = path.back();
      Node& state = nodes[node];
      const auto edges = successors[node];
      // next_edge outlives the descent into a target, so a node back on top resumes after the edge
      // it last took.
      if (state.next_edge < edges.size()) {
        const Id target = edges[state.next_edge++];
        if (skipped(target)) continue;
        Node& next = nodes[target];
        if (next.order == kNoId) {
          next.order = next.low = visited++;
          stack.push_back(target);
          path.push_back(target);
        } else if (next.component == kNoId) {
          // Targets already in a component are left out, as they cannot lead back here. With edges
          // 0->1, 1->0 and 1->2, node 2 closes as component 0, while 1 takes low 0 from node 0 and
          // both close as component 1.
          state.low = std::min(state.low, next.order);
        }
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        Node& parent = nodes[path.back()];
        parent.low = std::min(parent.low, state.low);
      }
      if (state.low == state.order) {
        Id member;
        do {
          member = stack.back();
          stack.pop_back();
          nodes[member].component = count;
        } while (member != node);
        ++count;
      }
    }
  }
  component.resize(n);
  for (std::size_t node = 0; node < n; ++node) component[node] = nodes[node].component;
  return count;
}

}  // namespace fdpreserve::analysis

namespace fdpreserve::analysis {

Id name_classes(const Rows& left, const Rows& right, std::size_t name_count,
                const std::vector<char>& skip, std::vector<Id>& class_of) {
  std::vector<std::pair<Id, Id>> edges;
  for (std::size_t unit = 0; unit < left.size(); ++unit) {
    Id single = kNoId;
    std::size_t outside = 0;
    for (Id name : left[unit]) {
      // Read without an emptiness check, so `skip` needs an entry for every name here.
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
  // Swapping with a temporary releases the edge memory before the search allocates; clear() would
  // keep the capacity.
  std::vector<std::pair<Id, Id>>().swap(edges);
  return strong_components(successors, skip, class_of);
}

}  // namespace fdpreserve::analysis

// Strongly connected components of a graph given as rows of successors.
#ifndef FDPRESERVE_ANALYSIS_STRONG_COMPONENTS_H_
#define FDPRESERVE_ANALYSIS_STRONG_COMPONENTS_H_

#include <vector>

#include "analysis/id_rows.h"

namespace fdpreserve::analysis {

// Sets component[v] for every node v that `skip` does not mark (skip may be
// empty) and returns the number of components; skipped nodes get kNoId and
// their edges are ignored. Components are numbered in reverse topological
// order: an edge u -> v between components has component[u] >
// component[v]. Iterative, so a long path does not exhaust the stack.
Id strong_components(const Rows& successors, const std::vector<char>& skip,
                     std::vector<Id>& component);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ANALYSIS_STRONG_COMPONENTS_H_

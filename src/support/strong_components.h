// Strongly connected components of a graph given as rows of successors.
#ifndef FDPRESERVE_SUPPORT_STRONG_COMPONENTS_H_
#define FDPRESERVE_SUPPORT_STRONG_COMPONENTS_H_

#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// Sets component[v] for every node v that `skip` does not mark (skip may be
// empty) and returns the number of components; skipped nodes get kNoId and
// their edges are ignored. Components are numbered in reverse topological
// order: an edge u -> v between components has component[u] >
// component[v]. Iterative, so a long path does not exhaust the stack.
Id strong_components(const Rows& successors, const std::vector<char>& skip,
                     std::vector<Id>& component);

// Classes of names: the strongly connected components of the graph with an
// edge x -> y for every unit (row of `left` and `right`) whose left side
// holds x as its one name outside `skip` and whose right side holds y. Names
// in `skip` (the closure of the empty set) get kNoId. Returns the number of
// classes, numbered as strong_components numbers them.
Id name_classes(const Rows& left, const Rows& right, std::size_t name_count,
                const std::vector<char>& skip, std::vector<Id>& class_of);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_STRONG_COMPONENTS_H_

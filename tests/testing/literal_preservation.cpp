#include "testing/literal_preservation.h"

namespace fdpreserve::reference {

// Both fixed points are grown pass by pass until a pass adds nothing. Every
// pass but the last adds a name, and there are finitely many names, so the
// passes end. A grown set replaces the old one by swap, never by copy; a
// set that would add nothing is not formed at all.

AttributeSet attribute_closure(const DependencyTable& table, const AttributeSet& start) {
  AttributeSet result = start;
  bool changed = true;
  while (changed) {
    changed = false;
    for (const Dependency& dependency : table) {
      if (!is_subset(dependency.left, result) || is_subset(dependency.right, result)) continue;
      AttributeSet candidate = attribute_union(result, dependency.right);
      result.swap(candidate);
      changed = true;
    }
  }
  return result;
}

AttributeSet reached_set(const Decomposition& decomposition, const DependencyTable& table,
                         const AttributeSet& left) {
  AttributeSet reached = left;
  bool changed = true;
  while (changed) {
    changed = false;
    for (const AttributeSet& scheme : decomposition) {
      const AttributeSet enforced = attribute_intersection(
          attribute_closure(table, attribute_intersection(reached, scheme)), scheme);
      if (is_subset(enforced, reached)) continue;
      AttributeSet candidate = attribute_union(reached, enforced);
      reached.swap(candidate);
      changed = true;
    }
  }
  return reached;
}

bool preserves_dependencies(const Decomposition& decomposition, const DependencyTable& table) {
  for (const Dependency& dependency : table) {
    if (!is_subset(dependency.right, reached_set(decomposition, table, dependency.left))) {
      return false;
    }
  }
  return true;
}

}  // namespace fdpreserve::reference

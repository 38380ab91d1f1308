#include "analysis/explanation.h"

// A direct version: every dependency grows its reached set pass by pass over
// the sub-schemes, recording each step that adds names, then keeps only the
// steps that the right side needs. Its cost is that of the literal test,
// without the early stop across dependencies.

#include <utility>

#include "analysis/preservation.h"

namespace fdpreserve {

namespace {

AttributeSet difference(const AttributeSet& first, const AttributeSet& second) {
  AttributeSet result;
  for (const auto& name : first) {
    if (!second.contains(name)) result.insert(name);
  }
  return result;
}

// Drops, from the last step back, every step whose names neither the right
// side nor a kept later step needs.
std::vector<DerivationStep> contributing_steps(std::vector<DerivationStep> steps,
                                               const AttributeSet& left,
                                               const AttributeSet& right) {
  AttributeSet needed = difference(right, left);
  std::vector<DerivationStep> kept;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (attribute_intersection(step->added, needed).empty()) continue;
    needed = attribute_union(difference(needed, step->added), difference(step->from, left));
    kept.push_back(std::move(*step));
  }
  return {kept.rbegin(), kept.rend()};
}

DependencyAccount explain(const std::vector<const AttributeSet*>& schemes,
                          const DependencyTable& table, const Dependency& dependency) {
  DependencyAccount account;
  if (is_subset(dependency.right, dependency.left)) {
    account.preserved = true;
    return account;
  }
  const AttributeSet whole = attribute_union(dependency.left, dependency.right);
  for (std::size_t index = 0; index < schemes.size(); ++index) {
    if (is_subset(whole, *schemes[index])) {
      account.preserved = true;
      account.holding_scheme = index;
      return account;
    }
  }
  AttributeSet reached = dependency.left;
  std::vector<DerivationStep> steps;
  for (bool changed = true; changed && !is_subset(dependency.right, reached);) {
    changed = false;
    for (std::size_t index = 0; index < schemes.size(); ++index) {
      const AttributeSet& scheme = *schemes[index];
      AttributeSet from = attribute_intersection(reached, scheme);
      AttributeSet added =
          difference(attribute_intersection(attribute_closure(table, from), scheme), reached);
      if (added.empty()) continue;
      reached = attribute_union(reached, added);
      steps.push_back({index, std::move(from), std::move(added)});
      changed = true;
    }
  }
  if (is_subset(dependency.right, reached)) {
    account.preserved = true;
    account.steps = contributing_steps(std::move(steps), dependency.left, dependency.right);
  } else {
    account.missing = difference(dependency.right, reached);
    account.reached = std::move(reached);
  }
  return account;
}

}  // namespace

std::vector<DependencyAccount> explain_preservation(const Decomposition& decomposition,
                                                    const DependencyTable& table) {
  std::vector<const AttributeSet*> schemes;
  for (const AttributeSet& scheme : decomposition) schemes.push_back(&scheme);
  std::vector<DependencyAccount> accounts;
  for (const Dependency& dependency : table)
    accounts.push_back(explain(schemes, table, dependency));
  return accounts;
}

}  // namespace fdpreserve

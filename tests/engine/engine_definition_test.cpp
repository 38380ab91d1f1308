// The engine against the definition of preservation, computed by brute force
// on at most six names: project the closure of the table onto each
// sub-scheme by enumerating its subsets, then check that every dependency
// follows from the union of the projections.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/preservation.h"
#include "testing/random_instances.h"

namespace fdpreserve {
namespace {

using Mask = std::uint32_t;
using MaskDependency = std::pair<Mask, Mask>;

Mask close(const std::vector<MaskDependency>& dependencies, Mask start) {
  Mask result = start;
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [left, right] : dependencies) {
      if ((left & ~result) == 0 && (right & ~result) != 0) {
        result |= right;
        changed = true;
      }
    }
  }
  return result;
}

bool preserved_by_definition(const Decomposition& decomposition, const DependencyTable& table) {
  std::map<std::string, int> bit;
  auto mask_of = [&](const AttributeSet& set) {
    Mask mask = 0;
    for (std::string_view name : set) {
      const auto [place, added] = bit.try_emplace(std::string(name), static_cast<int>(bit.size()));
      mask |= Mask{1} << place->second;
    }
    return mask;
  };
  std::vector<MaskDependency> dependencies;
  for (const Dependency& dependency : table) {
    dependencies.emplace_back(mask_of(dependency.left), mask_of(dependency.right));
  }
  std::vector<MaskDependency> projected;
  for (const AttributeSet& scheme : decomposition) {
    const Mask within = mask_of(scheme);
    // Every subset of the sub-scheme, including the empty one.
    for (Mask subset = within;; subset = (subset - 1) & within) {
      projected.emplace_back(subset, close(dependencies, subset) & within);
      if (subset == 0) break;
    }
  }
  for (const auto& [left, right] : dependencies) {
    if ((right & ~close(projected, left)) != 0) return false;
  }
  return true;
}

TEST(EngineDefinitionTest, MatchesProjectionOfTheClosure) {
  reference::RandomInstances random(6);
  int preserved = 0;
  int lost = 0;
  for (int round = 0; round < 400; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 6));
    SCOPED_TRACE(::testing::Message() << "case " << round);
    const bool expected = preserved_by_definition(instance.decomposition, instance.table);
    ASSERT_EQ(preserves_dependencies(instance.decomposition, instance.table), expected) << [&] {
      ::testing::Message text;
      for (const AttributeSet& scheme : instance.decomposition) text << scheme << ' ';
      text << "| ";
      for (const Dependency& dependency : instance.table) text << dependency << "; ";
      return text.GetString();
    }();
    (expected ? preserved : lost) += 1;
  }
  EXPECT_GT(preserved, 50);
  EXPECT_GT(lost, 50);
}

}  // namespace
}  // namespace fdpreserve

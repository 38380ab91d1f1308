// explain_preservation against the literal pass-by-pass test on random
// instances: the verdict of each dependency, the reached set of each lost
// one, and each derivation replayed step by step.
#include "analysis/explanation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/literal_preservation.h"
#include "support/random_instances.h"

namespace fdpreserve {
namespace {

AttributeSet difference(const AttributeSet& first, const AttributeSet& second) {
  AttributeSet result;
  for (const auto& name : first) {
    if (!second.contains(name)) result.insert(name);
  }
  return result;
}

// The final reached set from `start`, pass by pass, with the literal closure.
AttributeSet literal_reached(const std::vector<const AttributeSet*>& schemes,
                             const DependencyTable& table, const AttributeSet& start) {
  AttributeSet reached = start;
  for (bool grew = true; grew;) {
    grew = false;
    for (const AttributeSet* scheme : schemes) {
      const AttributeSet gained = attribute_intersection(
          reference::attribute_closure(table, attribute_intersection(reached, *scheme)), *scheme);
      if (is_subset(gained, reached)) continue;
      reached = attribute_union(reached, gained);
      grew = true;
    }
  }
  return reached;
}

// Replays the derivation from the left side: every step starts from reached
// names of its sub-scheme, adds only new names of that sub-scheme that the
// closure of its start holds, and is needed by the right side or a later
// step; together they reach the right side.
void check_derivation(const std::vector<const AttributeSet*>& schemes, const DependencyTable& table,
                      const Dependency& dependency, const std::vector<DerivationStep>& steps) {
  AttributeSet reached = dependency.left;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i);
    const DerivationStep& step = steps[i];
    ASSERT_LT(step.scheme, schemes.size());
    const AttributeSet& scheme = *schemes[step.scheme];
    EXPECT_TRUE(is_subset(step.from, reached)) << step.from;
    EXPECT_TRUE(is_subset(step.from, scheme)) << step.from;
    EXPECT_FALSE(step.added.empty());
    EXPECT_TRUE(is_subset(
        step.added, attribute_intersection(reference::attribute_closure(table, step.from), scheme)))
        << step.added;
    EXPECT_TRUE(attribute_intersection(step.added, reached).empty()) << step.added;
    AttributeSet needed = dependency.right;
    for (std::size_t later = i + 1; later < steps.size(); ++later) {
      needed = attribute_union(needed, steps[later].from);
    }
    EXPECT_FALSE(attribute_intersection(step.added, needed).empty()) << "adds nothing needed";
    reached = attribute_union(reached, step.added);
  }
  EXPECT_TRUE(is_subset(dependency.right, reached)) << reached;
}

TEST(ExplanationTest, AgreesWithTheLiteralTestAndEveryDerivationReplays) {
  reference::RandomInstances random(20261221);
  int derivations = 0;
  int lost = 0;
  for (int round = 0; round < 5000; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
    SCOPED_TRACE(reference::describe(instance));
    std::vector<const AttributeSet*> schemes;
    for (const AttributeSet& scheme : instance.decomposition) schemes.push_back(&scheme);
    const std::vector<DependencyAccount> accounts =
        explain_preservation(instance.decomposition, instance.table);
    ASSERT_EQ(accounts.size(), instance.table.size());
    std::size_t index = 0;
    for (const Dependency& dependency : instance.table) {
      SCOPED_TRACE(::testing::Message() << "dependency " << dependency);
      const DependencyAccount& account = accounts[index++];
      const AttributeSet reached = literal_reached(schemes, instance.table, dependency.left);
      ASSERT_EQ(account.preserved, is_subset(dependency.right, reached));
      if (!account.preserved) {
        ++lost;
        EXPECT_EQ(account.reached, reached);
        EXPECT_EQ(account.missing, difference(dependency.right, reached));
      } else if (account.holding_scheme) {
        ASSERT_LT(*account.holding_scheme, schemes.size());
        EXPECT_TRUE(is_subset(attribute_union(dependency.left, dependency.right),
                              *schemes[*account.holding_scheme]));
        EXPECT_TRUE(account.steps.empty());
      } else if (account.steps.empty()) {
        EXPECT_TRUE(is_subset(dependency.right, dependency.left));
      } else {
        ++derivations;
        check_derivation(schemes, instance.table, dependency, account.steps);
      }
    }
    ASSERT_EQ(std::all_of(accounts.begin(), accounts.end(),
                          [](const DependencyAccount& a) { return a.preserved; }),
              reference::preserves_dependencies(instance.decomposition, instance.table));
  }
  // The instances must exercise both kinds of account.
  EXPECT_GT(derivations, 100);
  EXPECT_GT(lost, 100);
}

}  // namespace
}  // namespace fdpreserve

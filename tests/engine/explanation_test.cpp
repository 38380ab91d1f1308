// explain_preservation against the literal pass-by-pass test on random
// instances: the verdict of each dependency, the reached set of each lost
// one, and each derivation replayed step by step.
#include "engine/explanation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/explanation_limits.h"
#include "families.h"
#include "generators/schema_generators.h"
#include "testing/literal_preservation.h"
#include "testing/random_instances.h"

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

// Each size of the hand-out rule: the default, and every name handed
// round-robin (0) or nearly every name (1), as names in many sub-schemes are.
class ExplanationTest : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(LightSchemes, ExplanationTest,
                         ::testing::Values(analysis::kLightSchemes, 0, 1));

// The counts of the kinds of account checked, so that a test can ask that
// it exercised both.
struct Checked {
  int derivations = 0;
  int lost = 0;
};

// Every account of one instance against the literal test.
void check_accounts(const Decomposition& decomposition, const DependencyTable& table,
                    std::size_t light_schemes, Checked& checked) {
  std::vector<const AttributeSet*> schemes;
  for (const AttributeSet& scheme : decomposition) schemes.push_back(&scheme);
  const std::vector<DependencyAccount> accounts =
      light_schemes == analysis::kLightSchemes
          ? explain_preservation(decomposition, table)
          : analysis::explain_preservation(decomposition, table, light_schemes);
  ASSERT_EQ(accounts.size(), table.size());
  std::size_t index = 0;
  for (const Dependency& dependency : table) {
    SCOPED_TRACE(::testing::Message() << "dependency " << dependency);
    const DependencyAccount& account = accounts[index++];
    const AttributeSet reached = literal_reached(schemes, table, dependency.left);
    ASSERT_EQ(account.preserved, is_subset(dependency.right, reached));
    if (!account.preserved) {
      ++checked.lost;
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
      ++checked.derivations;
      check_derivation(schemes, table, dependency, account.steps);
    }
  }
  ASSERT_EQ(std::all_of(accounts.begin(), accounts.end(),
                        [](const DependencyAccount& a) { return a.preserved; }),
            reference::preserves_dependencies(decomposition, table));
}

TEST_P(ExplanationTest, AgreesWithTheLiteralTestAndEveryDerivationReplays) {
  reference::RandomInstances random(20261221);
  Checked checked;
  for (int round = 0; round < 5000; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
    SCOPED_TRACE(reference::describe(instance));
    check_accounts(instance.decomposition, instance.table, GetParam(), checked);
  }
  // The instances must exercise both kinds of account.
  EXPECT_GT(checked.derivations, 100);
  EXPECT_GT(checked.lost, 100);
}

// The benchmark families, small: chains that leave a sub-scheme for good
// (tiny_cross), rings, and closures that run long before they come back.
TEST_P(ExplanationTest, AgreesWithTheLiteralTestOnSmallFamilyMembers) {
  Checked checked;
  for (const bench::Family& family : bench::kFamilies) {
    for (std::size_t n = 3; n <= 12; ++n) {
      SCOPED_TRACE(::testing::Message() << family.name << " of size " << n);
      bench::Instance instance = bench::small_member(family, n);
      check_accounts(instance.decomposition(), instance.table(), GetParam(), checked);
    }
  }
  EXPECT_GT(checked.derivations, 100);
  EXPECT_GT(checked.lost, 50);
}

}  // namespace
}  // namespace fdpreserve

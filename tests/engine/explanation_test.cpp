// explain_preservation against the literal pass-by-pass test on random
// instances: the verdict of each dependency, the reached set of each lost
// one, and each derivation replayed step by step, its citations of other
// lines and of rules and the lines that justify each sub-scheme's step
// included.
#include "engine/explanation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "families.h"
#include "generators/schema_generators.h"
#include "testing/family_sizes.h"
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

// What a replay may look up: the sub-schemes, the dependencies in table
// order with their accounts, and the rules.
struct Replay {
  std::vector<const AttributeSet*> schemes;
  std::vector<const Dependency*> dependencies;
  const DependencyTable* table = nullptr;
  const Accounts* accounts = nullptr;
};

// Replays the lines that justify a sub-scheme's step: each cited line's
// left side lies in the closure so far, the step's start and the right
// sides of the lines before it, and together they give the names it adds.
// Small inputs are traced whole, so every such step has its lines, and
// none is cited twice or needlessly: each gives a name that the added
// names or a later line's left side use.
void check_lines(const Replay& replay, const DerivationStep& step) {
  ASSERT_FALSE(step.lines.empty()) << "no lines for a step that adds " << step.added;
  AttributeSet closure = step.from;
  for (std::size_t i = 0; i < step.lines.size(); ++i) {
    ASSERT_LT(step.lines[i], replay.dependencies.size());
    const Dependency& line = *replay.dependencies[step.lines[i]];
    SCOPED_TRACE(::testing::Message() << "cited line " << line);
    EXPECT_TRUE(is_subset(line.left, closure)) << closure;
    AttributeSet used = step.added;
    for (std::size_t later = i + 1; later < step.lines.size(); ++later)
      used = attribute_union(used, replay.dependencies[step.lines[later]]->left);
    EXPECT_FALSE(attribute_intersection(difference(line.right, closure), used).empty())
        << "gives nothing used";
    closure = attribute_union(closure, line.right);
  }
  EXPECT_TRUE(is_subset(step.added, closure)) << closure;
}

// Replays a derivation from `start`: every step starts from names of the
// reached set and adds names that it did not hold, at least one of them
// needed by the right side or by a later step; together they reach `right`.
// A sub-scheme's step adds names of it that the closure of its start holds;
// a cited line's left side is its start: a preserved line adds names of its
// right side, a lost one names of its reached set; a cited rule's left side
// is its start, and it adds names of its right side; of two rules, the
// first gives the left side of the second.
void check_derivation(const Replay& replay, const AttributeSet& start, const AttributeSet& right,
                      const std::vector<DerivationStep>& steps) {
  AttributeSet reached = start;
  const auto& rules = replay.accounts->rules;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i);
    const DerivationStep& step = steps[i];
    EXPECT_TRUE(is_subset(step.from, reached)) << step.from;
    EXPECT_FALSE(step.added.empty());
    switch (step.source) {
      case analysis::StepSource::scheme: {
        ASSERT_LT(step.id, replay.schemes.size());
        const AttributeSet& scheme = *replay.schemes[step.id];
        EXPECT_TRUE(is_subset(step.from, scheme)) << step.from;
        EXPECT_TRUE(is_subset(
            step.added,
            attribute_intersection(reference::attribute_closure(*replay.table, step.from), scheme)))
            << step.added;
        check_lines(replay, step);
        break;
      }
      case analysis::StepSource::line:
      case analysis::StepSource::reached: {
        ASSERT_LT(step.id, replay.dependencies.size());
        const Dependency& cited = *replay.dependencies[step.id];
        const DependencyAccount& account = replay.accounts->dependencies[step.id];
        EXPECT_EQ(step.from, cited.left);
        if (step.source == analysis::StepSource::line) {
          EXPECT_TRUE(account.preserved) << "cites a lost line as preserved: " << cited;
          EXPECT_TRUE(is_subset(step.added, cited.right)) << step.added;
        } else {
          EXPECT_FALSE(account.preserved) << "cites a preserved line as lost: " << cited;
          EXPECT_TRUE(is_subset(step.added, account.reached)) << step.added;
        }
        break;
      }
      case analysis::StepSource::rule: {
        ASSERT_LT(step.id, rules.size());
        const RuleAccount& rule = rules[step.id];
        EXPECT_EQ(step.from, rule.left);
        if (!step.second) {
          EXPECT_TRUE(is_subset(step.added, rule.right)) << step.added;
          break;
        }
        ASSERT_LT(*step.second, rules.size());
        const RuleAccount& then = rules[*step.second];
        EXPECT_TRUE(is_subset(then.left, attribute_union(reached, rule.right))) << then.left;
        EXPECT_TRUE(is_subset(step.added, then.right)) << step.added;
        break;
      }
    }
    EXPECT_TRUE(attribute_intersection(step.added, reached).empty()) << step.added;
    AttributeSet needed = right;
    for (std::size_t later = i + 1; later < steps.size(); ++later) {
      needed = attribute_union(needed, steps[later].from);
    }
    EXPECT_FALSE(attribute_intersection(step.added, needed).empty()) << "adds nothing needed";
    reached = attribute_union(reached, step.added);
  }
  EXPECT_TRUE(is_subset(right, reached)) << reached;
}

// No account rests on itself: the citations of lines and rules have no
// cycle. Nodes are the dependencies, then the rules.
void check_no_cycle(const Accounts& accounts) {
  const std::size_t lines = accounts.dependencies.size();
  const auto cited = [&](const std::vector<DerivationStep>& steps, std::vector<std::size_t>& out) {
    for (const DerivationStep& step : steps) {
      if (step.source == analysis::StepSource::line || step.source == analysis::StepSource::reached)
        out.push_back(step.id);
      if (step.source == analysis::StepSource::rule) out.push_back(lines + step.id);
      if (step.second) out.push_back(lines + *step.second);
    }
  };
  std::vector<std::vector<std::size_t>> edges(lines + accounts.rules.size());
  for (std::size_t i = 0; i < lines; ++i) cited(accounts.dependencies[i].steps, edges[i]);
  for (std::size_t i = 0; i < accounts.rules.size(); ++i)
    cited(accounts.rules[i].steps, edges[lines + i]);
  std::vector<char> state(edges.size(), 0);  // 1 on the path, 2 done
  std::function<bool(std::size_t)> acyclic = [&](std::size_t node) {
    if (state[node] == 1) return false;
    if (state[node] == 2) return true;
    state[node] = 1;
    for (std::size_t next : edges[node]) {
      if (!acyclic(next)) return false;
    }
    state[node] = 2;
    return true;
  };
  for (std::size_t node = 0; node < edges.size(); ++node) {
    EXPECT_TRUE(acyclic(node)) << "citations run in a cycle through node " << node;
  }
}

// Each size of the hand-out rule, and budgets that make the shortcuts
// (kept reached sets, learned rules, certificates cut short) come up on
// small inputs and run out midway.
struct NamedLimits {
  const char* what;
  analysis::EngineLimits limits;
};

std::vector<NamedLimits> limit_sets() {
  std::vector<NamedLimits> sets;
  sets.push_back({"default limits", {}});
  analysis::EngineLimits l;
  l.light_schemes = 0;
  sets.push_back({"every name counts as in many sub-schemes", l});
  l = {};
  l.light_schemes = 1;
  sets.push_back({"nearly every name counts as in many sub-schemes", l});
  l = {};
  l.long_search_steps = 0;
  sets.push_back({"every search is completed and kept", l});
  l = {};
  l.long_search_steps = 0;
  l.learning_steps_per_id = 1;
  l.group_steps_per_id = 1;
  l.learned_ids_per_id = 1;
  l.kept_ids_per_id = 1;
  l.completion_steps_per_id = 1;
  l.covering_scan = 0;
  l.retained_scratch = 0;
  l.key_steps_per_name = 0;
  l.key_steps = 1;
  l.owner_scan = 1;
  sets.push_back({"budgets run out midway", l});
  l = {};
  l.long_search_steps = 0;
  l.key_steps_per_name = 0;
  l.key_steps = 0;
  l.owner_scan = 0;
  sets.push_back({"kept reached sets of keys that drop no name but foreign ones", l});
  l = {};
  l.closure_entries_floor = 0;
  l.closure_entries_per_id = 0;
  sets.push_back({"every closure is computed afresh", l});
  l = {};
  l.long_search_steps = 4;
  l.closure_entries_floor = 12;
  l.closure_entries_per_id = 0;
  sets.push_back({"closures are computed afresh past a few entries", l});
  return sets;
}

void PrintTo(const NamedLimits& limits, std::ostream* out) { *out << limits.what; }

class ExplanationTest : public ::testing::TestWithParam<NamedLimits> {};

INSTANTIATE_TEST_SUITE_P(Limits, ExplanationTest, ::testing::ValuesIn(limit_sets()),
                         [](const auto& info) { return "limits" + std::to_string(info.index); });

// The counts of the kinds of account and step checked, so that a test can
// ask that it exercised each.
struct Checked {
  int derivations = 0;
  int lost = 0;
  int line_citations = 0;
  int rule_citations = 0;
  int joined_citations = 0;  // of a rule that gives another rule's left side
};

// Every account of one instance against the literal test.
void check_accounts(const Decomposition& decomposition, const DependencyTable& table,
                    const analysis::EngineLimits& limits, Checked& checked) {
  Replay replay;
  for (const AttributeSet& scheme : decomposition) replay.schemes.push_back(&scheme);
  for (const Dependency& dependency : table) replay.dependencies.push_back(&dependency);
  replay.table = &table;
  const Accounts accounts = explain_preservation(decomposition, table, limits);
  replay.accounts = &accounts;
  ASSERT_EQ(accounts.dependencies.size(), table.size());
  std::size_t index = 0;
  for (const Dependency& dependency : table) {
    SCOPED_TRACE(::testing::Message() << "dependency " << dependency);
    const DependencyAccount& account = accounts.dependencies[index++];
    const AttributeSet reached = literal_reached(replay.schemes, table, dependency.left);
    ASSERT_EQ(account.preserved, is_subset(dependency.right, reached));
    if (!account.preserved) {
      ++checked.lost;
      EXPECT_EQ(account.reached, reached);
      EXPECT_EQ(account.missing, difference(dependency.right, reached));
    } else if (account.holding_scheme) {
      ASSERT_LT(*account.holding_scheme, replay.schemes.size());
      EXPECT_TRUE(is_subset(attribute_union(dependency.left, dependency.right),
                            *replay.schemes[*account.holding_scheme]));
      EXPECT_TRUE(account.steps.empty());
    } else if (account.steps.empty()) {
      EXPECT_TRUE(is_subset(dependency.right, dependency.left));
    } else {
      ++checked.derivations;
      check_derivation(replay, dependency.left, dependency.right, account.steps);
    }
    for (const DerivationStep& step : account.steps) {
      checked.line_citations +=
          step.source == analysis::StepSource::line || step.source == analysis::StepSource::reached;
      checked.rule_citations += step.source == analysis::StepSource::rule;
    }
  }
  for (const RuleAccount& rule : accounts.rules) {
    for (const DerivationStep& step : rule.steps)
      checked.joined_citations += step.second.has_value();
  }
  for (const DependencyAccount& account : accounts.dependencies) {
    for (const DerivationStep& step : account.steps)
      checked.joined_citations += step.second.has_value();
  }
  for (std::size_t i = 0; i < accounts.rules.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "rule " << i);
    const RuleAccount& rule = accounts.rules[i];
    EXPECT_FALSE(rule.right.empty());
    check_derivation(replay, rule.left, rule.right, rule.steps);
  }
  check_no_cycle(accounts);
  ASSERT_EQ(std::all_of(accounts.dependencies.begin(), accounts.dependencies.end(),
                        [](const DependencyAccount& a) { return a.preserved; }),
            reference::preserves_dependencies(decomposition, table));
}

TEST_P(ExplanationTest, AgreesWithTheLiteralTestAndEveryDerivationReplays) {
  reference::RandomInstances random(20261221);
  Checked checked;
  for (int round = 0; round < 5000; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
    SCOPED_TRACE(reference::describe(instance));
    check_accounts(instance.decomposition, instance.table, GetParam().limits, checked);
    if (::testing::Test::HasFailure()) return;
  }
  // The instances must exercise both kinds of account.
  EXPECT_GT(checked.derivations, 100);
  EXPECT_GT(checked.lost, 100);
}

// The benchmark families, small: chains that leave a sub-scheme for good
// (tiny_cross), rings, and closures that run long before they come back.
// With the tool's own limits, split_ring keeps a reached set, and a later
// left side holds its keeper's: the kept R's rule alone gives that
// dependency, from the keeper's left side.
TEST(ExplanationFamilyTest, SplitRingCitesOnlyRulesThatExist) {
  Checked checked;
  const bench::Instance instance = bench::split_ring(20);
  check_accounts(instance.decomposition(), instance.table(), {}, checked);
}

// Searches with one key K are answered by the kept R of the first that
// joined a unit's kept R: each account then derives K from X and cites
// the rule from K (`by rules J, K: from K adds ...`); the units Xi ->
// {k0, Yi} of rule_walk share one key, as do those of foreign_first and
// foreign_keys, whose key is found by key rounds through other units (the
// account derives each round's names from the left side of the unit that
// brought them); foreign_first of 48 so that its searches run long enough
// to be kept. With a lost name beside each Yi, the accounts of the lost
// lines show the reached set from that R. (A key's R that a search
// completed with no unit for its key comes up with shortcuts off, in
// ExplanationShortcutTest.)
TEST(ExplanationFamilyTest, SearchesThatShareAKeyCiteItsRule) {
  const struct {
    const char* family;
    std::size_t n;
    std::size_t long_search_steps;
    bool lost;
  } cases[] = {
      {"rule_walk", 20, 0, false},     {"rule_walk", 20, 0, true},
      {"foreign_first", 48, 0, false}, {"foreign_keys", 64, 0, false},
      {"foreign_keys", 64, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.family << " of size " << c.n << ", long after "
                                      << c.long_search_steps << (c.lost ? ", lost names" : ""));
    bench::Instance instance;
    for (const bench::Family& family : bench::kFamilies) {
      if (family.name == c.family) instance = family.generate(c.n);
    }
    if (c.lost) {
      for (std::size_t i = 0; i < c.n; ++i) {
        const std::string number = std::to_string(i);
        instance.schemes.push_back({'Z' + number, "W"});
        instance.dependencies.push_back({{'X' + number}, {'Z' + number}});
      }
      instance.preserved = false;
    }
    analysis::EngineLimits limits;
    limits.long_search_steps = c.long_search_steps;
    Checked checked;
    check_accounts(instance.decomposition(), instance.table(), limits, checked);
    EXPECT_GT(checked.rule_citations, 0);
    if (c.lost) {
      EXPECT_GE(checked.lost, static_cast<int>(c.n));
    }
  }
}

TEST_P(ExplanationTest, AgreesWithTheLiteralTestOnSmallFamilyMembers) {
  Checked checked;
  for (const bench::Family& family : bench::kFamilies) {
    for (std::size_t n = testing_support::kFirstSmallMember; n <= testing_support::kLastSmallMember;
         ++n) {
      SCOPED_TRACE(::testing::Message() << family.name << " of size " << n);
      bench::Instance instance = bench::small_member(family, n);
      check_accounts(instance.decomposition(), instance.table(), GetParam().limits, checked);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(checked.derivations, 100);
  EXPECT_GT(checked.lost, 50);
}

// The families where the engine's shortcuts come into play, with searches
// cut short early: the accounts cite other lines and rules instead of
// deriving again.
TEST(ExplanationCitationTest, FamilyAccountsCiteAndStillReplay) {
  analysis::EngineLimits limits;
  limits.long_search_steps = 4;
  Checked checked;
  for (const bench::Family& family : bench::kFamilies) {
    SCOPED_TRACE(family.name);
    bench::Instance instance = bench::small_member(family, testing_support::large_member_size(25));
    check_accounts(instance.decomposition(), instance.table(), limits, checked);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(checked.line_citations, 0);
  EXPECT_GT(checked.rule_citations, 0);
  EXPECT_GT(checked.joined_citations, 0);
}

// The shortcuts only save work: with every subset of them off, and
// searches cut short early so that reached sets are kept, each account
// still agrees and replays.
TEST(ExplanationShortcutTest, EveryAccountReplaysWithAnyShortcutsOff) {
  const struct {
    const char* name;
    bool analysis::EngineLimits::*flag;
  } shortcuts[] = {
      {"implied closure", &analysis::EngineLimits::implied_closure},
      {"learning", &analysis::EngineLimits::learning},
      {"kept reached sets", &analysis::EngineLimits::kept_reaches},
      {"groups", &analysis::EngineLimits::groups},
      {"pull", &analysis::EngineLimits::pull},
  };
  for (unsigned off = 1; off < 1u << std::size(shortcuts); ++off) {
    analysis::EngineLimits limits;
    limits.long_search_steps = 4;
    std::string what = "off:";
    for (std::size_t i = 0; i < std::size(shortcuts); ++i) {
      if ((off >> i & 1) == 0) continue;
      limits.*shortcuts[i].flag = false;
      what += std::string(" ") + shortcuts[i].name;
    }
    SCOPED_TRACE(what);
    Checked checked;
    reference::RandomInstances random(off);
    for (int round = 0; round < 300; ++round) {
      const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
      SCOPED_TRACE(reference::describe(instance));
      check_accounts(instance.decomposition, instance.table, limits, checked);
      if (::testing::Test::HasFailure()) return;
    }
    for (const bench::Family& family : bench::kFamilies) {
      for (std::size_t n : {5, 12}) {
        SCOPED_TRACE(::testing::Message() << family.name << " of size " << n);
        bench::Instance instance = bench::small_member(family, n);
        check_accounts(instance.decomposition(), instance.table(), limits, checked);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace fdpreserve

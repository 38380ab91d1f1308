// The fast engine against the literal pass-by-pass test, dependency by
// dependency: on thousands of small random cases, on small members of every
// benchmark family, and with every size limit of the engine shrunk so that
// small inputs cross its capacities and budgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "attributes/parse_attribute_list.h"
#include "engine/preservation.h"
#include "engine/preservation_engine.h"
#include "families.h"
#include "generators/schema_generators.h"
#include "testing/family_sizes.h"
#include "testing/instance_text.h"
#include "testing/literal_preservation.h"
#include "testing/random_instances.h"

namespace fdpreserve {
namespace {

using analysis::EngineLimits;
using testing_support::table_of;

std::string describe(const Decomposition& decomposition, const DependencyTable& table) {
  return reference::describe({decomposition, table});
}

std::vector<bool> literal_verdicts(const Decomposition& decomposition,
                                   const DependencyTable& table) {
  std::vector<bool> verdicts;
  for (const Dependency& dependency : table) {
    verdicts.push_back(
        is_subset(dependency.right, reference::reached_set(decomposition, table, dependency.left)));
  }
  return verdicts;
}

bool all_of(const std::vector<bool>& verdicts) {
  for (bool verdict : verdicts) {
    if (!verdict) return false;
  }
  return true;
}

// Each limit shrunk on its own, and all of them at once.
struct NamedLimits {
  std::string what;
  EngineLimits limits;
};

const std::vector<NamedLimits>& limit_sets() {
  static const std::vector<NamedLimits> sets = [] {
    std::vector<NamedLimits> result;
    result.push_back({"default limits", {}});
    EngineLimits l;
    l.first_epoch = std::numeric_limits<analysis::Id>::max() - 2;
    result.push_back({"stamps wrap after two searches", l});
    l = {};
    l.map_capacity = 2;
    result.push_back({"search maps start at two slots", l});
    l = {};
    l.retained_scratch = 0;
    result.push_back({"search maps and queues are freed after every search", l});
    l = {};
    l.covering_scan = 1;
    result.push_back({"certificates scan one sub-scheme", l});
    l = {};
    l.light_schemes = 0;
    result.push_back({"every name counts as in many sub-schemes", l});
    l = {};
    l.long_search_steps = 0;
    result.push_back({"every search is completed", l});
    l = {};
    l.learning_steps_per_id = 0;
    l.learned_ids_per_id = 0;
    result.push_back({"nothing is learned", l});
    l = {};
    l.long_search_steps = 0;
    l.learning_steps_per_id = 1;
    l.group_steps_per_id = 1;
    l.learned_ids_per_id = 1;
    l.kept_ids_per_id = 1;
    l.completion_steps_per_id = 1;
    result.push_back({"budgets run out midway", l});
    l = {};
    l.beside_ids = 0;
    result.push_back({"certificates found beside the build", l});
    l = {};
    l.key_steps_per_name = 0;
    l.key_steps = 0;
    result.push_back({"keys drop only the names that no sub-scheme holds", l});
    l = {};
    l.key_steps_per_name = 0;
    l.key_steps = 3;
    result.push_back({"keys run out of steps midway", l});
    l = {};
    l.key_rounds = 1;
    l.owner_scan = 0;
    result.push_back({"keys are no unit's left side", l});
    l = {};
    l.key_rounds = 100;
    l.long_search_steps = 0;
    result.push_back({"keys go through every unit and every search is kept", l});
    l = {};
    l.key_round_names = 0;
    result.push_back({"no key round goes through a unit of proven names", l});
    l = {};
    l.key_rounds = 100;
    l.key_round_names = 1;
    result.push_back({"key rounds go through units of one right-side name", l});
    l = {};
    l.long_search_steps = 0;
    l.completion_steps_per_id = 0;
    result.push_back({"every search is long and none is completed", l});
    l = {};
    l.closure_entries_floor = 0;
    l.closure_entries_per_id = 0;
    result.push_back({"every closure is computed afresh", l});
    l = {};
    l.closure_entries_floor = 12;
    l.closure_entries_per_id = 0;
    result.push_back({"closures are computed afresh past a few entries", l});
    l = {};
    l.closure_gain_step = 1;
    result.push_back({"fired units enter their gains one at a time", l});
    l = {};
    l.closure_gain_step = 2;
    l.closure_entries_floor = 12;
    l.closure_entries_per_id = 0;
    result.push_back({"gains enter two at a time, closures spill midway", l});
    l = {};
    l.closure_entries_floor = 0;
    l.closure_entries_per_id = 0;
    l.closure_gain_step = 1;
    result.push_back({"every closure is computed afresh, wanted gains first", l});
    l = {};
    l.first_epoch = std::numeric_limits<analysis::Id>::max() - 2;
    l.map_capacity = 2;
    l.retained_scratch = 0;
    l.covering_scan = 0;
    l.light_schemes = 1;
    l.long_search_steps = 0;
    l.learning_steps_per_id = 1;
    l.group_steps_per_id = 1;
    l.learned_ids_per_id = 1;
    l.kept_ids_per_id = 1;
    l.completion_steps_per_id = 2;
    l.beside_ids = 0;
    l.key_steps_per_name = 0;
    l.key_steps = 1;
    l.owner_scan = 1;
    l.key_round_names = 1;
    l.closure_entries_floor = 6;
    l.closure_entries_per_id = 0;
    l.closure_gain_step = 1;
    result.push_back({"all limits shrunk", l});
    return result;
  }();
  return sets;
}

// Every subset of the shortcuts switched off (they only save work), under
// the default limits and with every limit shrunk.
const std::vector<NamedLimits>& shortcut_sets() {
  static const std::vector<NamedLimits> sets = [] {
    const struct {
      const char* name;
      bool EngineLimits::*flag;
    } shortcuts[] = {
        {"implied closure", &EngineLimits::implied_closure},
        {"learning", &EngineLimits::learning},
        {"kept reached sets", &EngineLimits::kept_reaches},
        {"groups", &EngineLimits::groups},
        {"pull", &EngineLimits::pull},
    };
    std::vector<NamedLimits> result;
    for (const NamedLimits& base : {limit_sets().front(), limit_sets().back()}) {
      for (unsigned off = 1; off < 1u << std::size(shortcuts); ++off) {
        NamedLimits set{base.what + ", off:", base.limits};
        for (std::size_t i = 0; i < std::size(shortcuts); ++i) {
          if ((off >> i & 1) == 0) continue;
          set.limits.*shortcuts[i].flag = false;
          set.what += std::string(" ") + shortcuts[i].name;
        }
        result.push_back(std::move(set));
      }
    }
    return result;
  }();
  return sets;
}

// The entry that takes the containers, on copies; it must leave them empty.
bool consumed_verdict(const Decomposition& decomposition, const DependencyTable& table,
                      const analysis::EngineLimits& limits = {}) {
  Decomposition taken_decomposition = decomposition;
  DependencyTable taken_table = table;
  const bool verdict =
      analysis::all_preserved(std::move(taken_decomposition), std::move(taken_table), limits);
  EXPECT_TRUE(taken_decomposition.empty());
  EXPECT_TRUE(taken_table.empty());
  return verdict;
}

// The entry that a run feeds while it reads: the sub-schemes, then the
// dependencies in input order, which need not be table order and may
// repeat. Here a shuffled order, then the first half again.
bool verdict_as_read(const Decomposition& decomposition, const DependencyTable& table,
                     const analysis::EngineLimits& limits, unsigned order_seed) {
  analysis::EngineInput input(analysis::draw_run_seed());
  for (const AttributeSet& scheme : decomposition) input.add_scheme(scheme);
  std::vector<const Dependency*> lines;
  for (const Dependency& dependency : table) lines.push_back(&dependency);
  std::shuffle(lines.begin(), lines.end(), std::mt19937(order_seed));
  for (const Dependency* line : lines) input.add_dependency(*line);
  for (std::size_t i = 0; i < lines.size() / 2; ++i) input.add_dependency(*lines[i]);
  return analysis::all_preserved(std::move(input), limits);
}

void expect_same_verdicts(const Decomposition& decomposition, const DependencyTable& table,
                          const std::vector<bool>& expected,
                          const std::vector<NamedLimits>& sets = limit_sets()) {
  unsigned order_seed = 0;
  for (const NamedLimits& set : sets) {
    SCOPED_TRACE(set.what);
    ASSERT_EQ(analysis::dependency_verdicts(decomposition, table, set.limits), expected);
    ASSERT_EQ(analysis::all_preserved(decomposition, table, set.limits), all_of(expected));
    ASSERT_EQ(consumed_verdict(decomposition, table, set.limits), all_of(expected));
    ASSERT_EQ(verdict_as_read(decomposition, table, set.limits, ++order_seed), all_of(expected));
  }
}

TEST(EngineDifferentialTest, AgreesWithLiteralTestOnRandomCases) {
  reference::RandomInstances random(20261220);
  int preserved = 0;
  int lost = 0;
  for (int round = 0; round < 20000; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
    SCOPED_TRACE(describe(instance.decomposition, instance.table));
    const std::vector<bool> expected = literal_verdicts(instance.decomposition, instance.table);
    ASSERT_EQ(analysis::dependency_verdicts(instance.decomposition, instance.table), expected);
    ASSERT_EQ(preserves_dependencies(instance.decomposition, instance.table), all_of(expected));
    ASSERT_EQ(consumed_verdict(instance.decomposition, instance.table), all_of(expected));
    ASSERT_EQ(
        verdict_as_read(instance.decomposition, instance.table, {}, static_cast<unsigned>(round)),
        all_of(expected));
    (all_of(expected) ? preserved : lost) += 1;
    if (round % 10 == 0) expect_same_verdicts(instance.decomposition, instance.table, expected);

    const AttributeSet start = random.set(8, 0.3);
    SCOPED_TRACE(::testing::Message() << "closure of " << start);
    ASSERT_EQ(attribute_closure(instance.table, start),
              reference::attribute_closure(instance.table, start));
  }
  // Both verdicts must be exercised, or the comparison proves little.
  EXPECT_GT(preserved, 3000);
  EXPECT_GT(lost, 3000);
}

TEST(EngineDifferentialTest, AgreesWithLiteralTestOnSmallFamilyMembers) {
  for (const bench::Family& family : bench::kFamilies) {
    for (std::size_t n = testing_support::kFirstSmallMember; n <= testing_support::kLastSmallMember;
         ++n) {
      SCOPED_TRACE(::testing::Message() << family.name << " of size " << n);
      bench::Instance instance = bench::small_member(family, n);
      const Decomposition decomposition = instance.decomposition();
      const DependencyTable table = instance.table();
      const std::vector<bool> expected = literal_verdicts(decomposition, table);
      EXPECT_EQ(all_of(expected), instance.preserved);
      expect_same_verdicts(decomposition, table, expected);
    }
  }
}

// Shapes that once made an engine stop a sub-scheme too early or merge too
// much, under every limit.
struct CraftedCase {
  const char* what;
  std::vector<std::string> schemes;
  std::vector<std::string> dependencies;
};

const CraftedCase kCraftedCases[] = {
    // S = {a,b,c,d} derives b itself, and T = {d,e} gives d; only then can
    // S derive c. The steps go through names that no sub-scheme holds, so
    // that no dependency is proven without a search. Counting b twice
    // would call S done before d arrives.
    {"a sub-scheme's own name is counted once",
     {"a,b,c,d", "d,e"},
     {"a->h", "h->b", "e->i", "i->d", "b,d->g", "g->c", "a,e->c"}},
    // The links close a ring of two-name left sides, but one link is only
    // derivable across the break.
    {"a ring of two-name links broken once",
     {"a,b,c", "c,d,e", "e,f,a"},
     {"a,b->c,d", "c,d->e,f", "e,f->a,b", "a,b->e"}},
    {"a ring of two-name links whose sub-schemes skip a link",
     {"a,b,e,f", "c,d,a,b", "e,f,c,d"},
     {"a,b->c,d", "c,d->e,f", "e,f->a,b"}},
    // One unit gains classes that no left side holds: sub-schemes smaller
    // than that list and larger ones, some holding none of them.
    {"a fan of dead ends into small and large sub-schemes",
     {"h,t1", "h,t2,x", "h,t1,t2,t3,t4,x,y", "h,y", "x,y,z"},
     {"h->t1,t2,t3,t4", "x->y", "h,y->z", "t2->x"}},
    // A key that drops names: x, y, p in no other sub-scheme, q foreign.
    {"keys that drop names whose sub-schemes are done",
     {"x,a,b", "y,a,c", "a,b,c,d", "c,e", "p,a"},
     {"x->a,b", "y->a,c", "a,b->c", "c->d,e", "x,q->e", "y,q->d", "p->a", "p,q->e,b"}},
    // Searches {xi, ui} -> yi, ui in no sub-scheme: a round through the
    // unit of xi gives the larger key {a, b}, shared by both; one target
    // lies at the end of the chain, one is lost, and x2's search finds it
    // through a round whose dead name x2 the chain derives again.
    {"key rounds to a larger shared key, a dead name derived again",
     {"x1,a,b", "x2,a,b", "a,b,c", "a,b,d", "c,d,y1", "c,d,x2", "w,z"},
     {"x1->a,b", "x2->a,b", "a,b->c,d", "c,d->y1", "c,d->x2", "x1,u1->y1", "x2,u2->y1", "x1,u3->z",
      "z->w"}},
    // Two searches from one key {a, b} (no unit's left side), whose
    // targets are reached at different points of the walk: a kept part of
    // R({a, b}) holds one target and not the other.
    {"a kept part of a shared key's R holds one target",
     {"p,a,b", "q,a,b", "a,c", "c,e", "b,f", "e,f,t1", "t1,g", "g,t2"},
     {"p->a,b", "q->a,b", "a->c", "c->e", "b->f", "e,f->t1", "t1->g", "g->t2", "p->t1", "q->t2",
      "p,u->t2"}},
    // A unit of many gains fires in {e, yj} and {e, z3}: the gain that a
    // sub-scheme holds enters first, and {e, z3} needs y3, which it does
    // not hold, so its steps must go on to the end. y3 and y4 are lost.
    {"a fan of gains, held ones first and the others in steps",
     {"e,y1", "e,y2", "y1,z1", "y2,z2", "y3,z3", "e,z3", "y4,z4"},
     {"e->y1,y2,y3,y4", "y1->z1", "y2->z2", "y3->z3", "y4->z4", "e,u->z3", "e,u->z4"}},
    {"a hub in every left side and sub-scheme",
     {"h,x,k", "h,k,t", "h,y,m"},
     {"h,x->k", "h,k->t", "h,x->t", "h,y->m", "h,m->t", "h,y->t"}},
};

void expect_same_verdicts_on_crafted_cases(const std::vector<NamedLimits>& sets) {
  for (const CraftedCase& c : kCraftedCases) {
    SCOPED_TRACE(c.what);
    Decomposition decomposition;
    for (const std::string& scheme : c.schemes) decomposition.insert(parse_attribute_list(scheme));
    const DependencyTable table = table_of(c.dependencies);
    expect_same_verdicts(decomposition, table, literal_verdicts(decomposition, table), sets);
  }
}

TEST(EngineDifferentialTest, AgreesWithLiteralTestOnCraftedCases) {
  expect_same_verdicts_on_crafted_cases(limit_sets());
}

// The shortcuts only save work: with any of them off, on random, family and
// crafted cases, the verdicts stay those of the literal test. A verdict that
// changes names the switches in its trace.
TEST(EngineDifferentialTest, AgreesWithLiteralTestWithAnyShortcutsOff) {
  reference::RandomInstances random(20261222);
  for (int round = 0; round < 400; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
    SCOPED_TRACE(describe(instance.decomposition, instance.table));
    expect_same_verdicts(instance.decomposition, instance.table,
                         literal_verdicts(instance.decomposition, instance.table), shortcut_sets());
  }
  for (const bench::Family& family : bench::kFamilies) {
    for (std::size_t n = testing_support::kFirstSmallMember; n <= testing_support::kLastSmallMember;
         ++n) {
      SCOPED_TRACE(::testing::Message() << family.name << " of size " << n);
      bench::Instance instance = bench::small_member(family, n);
      const Decomposition decomposition = instance.decomposition();
      const DependencyTable table = instance.table();
      expect_same_verdicts(decomposition, table, literal_verdicts(decomposition, table),
                           shortcut_sets());
    }
  }
  expect_same_verdicts_on_crafted_cases(shortcut_sets());
}

// Larger random cases, built so that names lie in many sub-schemes (past the
// count that makes a name heavy, and past the certificate's scan), searches
// run long and left sides share names; dependencies that make classes and
// cycles of units are mixed in.
TEST(EngineDifferentialTest, AgreesWithLiteralTestWhereNamesLieInManySubSchemes) {
  std::mt19937 random(9);
  auto pick = [&](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  std::size_t preserved = 0;
  std::size_t lost = 0;
  for (int round = 0; round < 150; ++round) {
    const std::size_t names = pick(3, 9);
    auto name = [&](std::size_t i) { return std::string(1, static_cast<char>('a' + i)); };
    auto draw = [&](std::size_t size) {
      AttributeSet set;
      while (set.size() < size) set.insert(name(pick(0, names - 1)));
      return set;
    };
    Decomposition decomposition;
    const std::size_t schemes = round % 2 == 0 ? pick(2, 12) : pick(30, 150);
    for (std::size_t i = 0; i < schemes; ++i) decomposition.insert(draw(pick(1, 3)));
    DependencyTable table;
    const std::size_t dependencies = pick(3, 14);
    for (std::size_t i = 0; i < dependencies; ++i) {
      table.insert(Dependency{draw(pick(0, 2)), draw(pick(1, 2))});
    }
    if (round % 3 == 0) {  // a ring of two-name links over the first names
      for (std::size_t i = 0; i + 1 < names; i += 2) {
        table.insert(Dependency{{name(i), name(i + 1)}, {name((i + 2) % names)}});
      }
    }
    SCOPED_TRACE(describe(decomposition, table));
    const std::vector<bool> expected = literal_verdicts(decomposition, table);
    for (bool verdict : expected) (verdict ? preserved : lost) += 1;
    expect_same_verdicts(decomposition, table, expected);
  }
  EXPECT_GT(preserved, 100u) << lost;
  EXPECT_GT(lost, 50u) << preserved;
}

}  // namespace
}  // namespace fdpreserve

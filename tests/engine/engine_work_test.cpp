// The engine's work, counted in its own steps, on the shapes that once made
// it fan out or repeat searches: it must stay within a small multiple of the
// input and grow linearly, so that a change that makes the engine several
// times slower on one of them fails here, not only in a benchmark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/explanation.h"
#include "engine/preservation_engine.h"
#include "families.h"

namespace fdpreserve {
namespace {

std::size_t input_ids(const Decomposition& decomposition, const DependencyTable& table) {
  std::size_t ids = 0;
  for (const AttributeSet& scheme : decomposition) ids += scheme.size();
  for (const Dependency& dependency : table)
    ids += dependency.left.size() + dependency.right.size();
  return ids;
}

double work_per_id(const bench::Instance& instance) {
  const Decomposition decomposition = instance.decomposition();
  const DependencyTable table = instance.table();
  analysis::EngineWork work;
  EXPECT_EQ(analysis::all_preserved(decomposition, table, {}, &work), instance.preserved);
  return static_cast<double>(work.total()) / static_cast<double>(input_ids(decomposition, table));
}

AttributeSet set_of(const bench::Instance::Names& names) {
  AttributeSet set;
  for (const std::string& name : names) set.insert(name);
  return set;
}

// As a run feeds the engine: the sub-schemes in set order, then the
// dependencies in the order of the input's lines, not table order.
double work_per_id_as_read(const bench::Instance& instance) {
  Decomposition decomposition = instance.decomposition();
  const std::size_t ids = input_ids(decomposition, instance.table());
  analysis::EngineInput input(analysis::draw_run_seed());
  input.add_schemes(std::move(decomposition));
  for (const auto& [left, right] : instance.dependencies)
    input.add_dependency(Dependency{set_of(left), set_of(right)});
  analysis::EngineWork work;
  EXPECT_EQ(analysis::all_preserved(std::move(input), {}, &work), instance.preserved);
  return static_cast<double>(work.total()) / static_cast<double>(ids);
}

// About twice the steps per input id measured when the bound was set.
// rule_walk as a run feeds it costs 18.6 per id at 1,000 and 1.6 at 8,000:
// its searches walk their rules until they are long enough to be completed
// and kept. split_ring with a free name in every left side costs 19-22.
constexpr struct {
  std::string_view family;
  double steps_per_id;
} kShapeBounds[] = {
    {"ring", 3},         {"broken_ring", 1.5},     {"skip_chain", 3},     {"hub", 2},
    {"multi_ring", 30},  {"pair_ring", 30},        {"split_chain", 4},    {"far_chain", 3},
    {"hash_flood", 3},   {"rule_walk", 40},        {"foreign_first", 12}, {"ring_keys", 5},
    {"star_ring", 13},   {"class_before_ring", 6}, {"split_ring", 25},    {"padded_fan", 3},
    {"foreign_keys", 5}, {"shared_entries", 12},   {"fan_closures", 5},
};

TEST(EngineWorkTest, StaysLinearOnEveryAttackingShape) {
  for (const auto& bound : kShapeBounds) {
    for (const bench::Family& family : bench::kFamilies) {
      if (family.name != bound.family) continue;
      SCOPED_TRACE(family.name);
      for (auto work : {work_per_id, work_per_id_as_read}) {
        const double small = work(family.generate(1000));
        const double large = work(family.generate(8000));
        EXPECT_LE(small, bound.steps_per_id);
        EXPECT_LE(large, bound.steps_per_id);
        // Eight times the input may cost at most 1.5 times the steps per id.
        EXPECT_LE(large, 1.5 * small);
      }
    }
  }
}

// Under --explain the engine searches every unit, runs the searches of
// units with a lost name to their final R, and reads every account back
// (the tracing of a step's lines spends at most 2^16 plus this work). On
// every family its work per input id stays within that of the plain run,
// whose bounds the tests above hold. pull_flood at 5,000 did 476 steps
// per id against the plain run's 3.3 when each search walked both of its
// classes again to join the one kept R that the plain run finds by key.
// Beside that, an explain run may spend a fixed number of steps, whatever
// the size, on the searches of one key that stop at their targets before
// one runs long enough to be kept: kSearchesBeforeKept below. fan_closures
// spends about 28,000 more steps than the plain run at 1,000, and fewer
// than it at 5,000 and 20,000, where the search of e runs long at once.
std::pair<double, double> plain_and_explain_work_per_id(const bench::Instance& instance) {
  Decomposition decomposition = instance.decomposition();
  DependencyTable table = instance.table();
  const auto ids = static_cast<double>(input_ids(decomposition, table));
  analysis::EngineWork plain;
  EXPECT_EQ(analysis::all_preserved(decomposition, table, {}, &plain), instance.preserved);
  analysis::EngineWork explained;
  const analysis::Explanation explanation =
      analysis::explain(std::move(decomposition), std::move(table), {}, &explained);
  EXPECT_EQ(explanation.dependency_count(), instance.table().size());
  return {static_cast<double>(plain.total()) / ids, static_cast<double>(explained.total()) / ids};
}

constexpr double kSearchesBeforeKept = 32768;  // steps, at any size

TEST(EngineWorkTest, TheExplanationDoesAtMostThePlainRunsWork) {
  for (const bench::Family& family : bench::kFamilies) {
    SCOPED_TRACE(family.name);
    for (std::size_t n : {1000, 5000}) {
      SCOPED_TRACE(n);
      const bench::Instance instance = family.generate(n);
      const auto ids = static_cast<double>(input_ids(instance.decomposition(), instance.table()));
      const auto [plain, explained] = plain_and_explain_work_per_id(instance);
      EXPECT_LE(explained, 1.5 * plain + 2 + kSearchesBeforeKept / ids);
    }
  }
}

// The same names zero-padded (A7 becomes A0000007), which orders them, and
// so their ids, by number rather than as text; and optionally every line in
// reverse. The engine's work must not hang on either order.
std::string padded(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
      out += name[i++];
      continue;
    }
    std::size_t end = i;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
    out.append(7 - std::min<std::size_t>(7, end - i), '0');
    out.append(name, i, end - i);
    i = end;
  }
  return out;
}

bench::Instance renamed(bench::Instance instance, bool reversed) {
  for (auto& scheme : instance.schemes) {
    for (std::string& name : scheme) name = padded(name);
  }
  for (auto& [left, right] : instance.dependencies) {
    for (std::string& name : left) name = padded(name);
    for (std::string& name : right) name = padded(name);
  }
  if (reversed) {
    std::reverse(instance.schemes.begin(), instance.schemes.end());
    std::reverse(instance.dependencies.begin(), instance.dependencies.end());
  }
  return instance;
}

// The bounds of StaysLinearOnEveryAttackingShape hold under the renaming.
// pull_flood is bounded here only: as a run reads it unrenamed, its
// searches at 8,000 stop short of being long after about 260 names each
// (21.7 steps per id, against 11.9 at 1,000 and 3.4 at 16,000), a cost per
// search that the long-search threshold caps but that breaks the ratio.
TEST(EngineWorkTest, StaysLinearWhateverTheOrderOfNamesAndLines) {
  const struct {
    std::string_view family;
    double steps_per_id;
  } bounds[] = {
      {"ring", 3},
      {"broken_ring", 1.5},
      {"skip_chain", 3},
      {"hub", 2},
      {"multi_ring", 30},
      {"pair_ring", 30},
      {"split_chain", 4},
      {"far_chain", 3},
      {"rule_walk", 40},
      {"foreign_first", 12},
      {"ring_keys", 5},
      {"star_ring", 13},
      {"class_before_ring", 6},
      {"split_ring", 25},
      {"padded_fan", 3},
      {"pull_flood", 20},
      {"foreign_keys", 5},
      {"shared_entries", 12},
      {"fan_closures", 5},
  };
  for (const auto& bound : bounds) {
    for (const bench::Family& family : bench::kFamilies) {
      if (family.name != bound.family) continue;
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(std::string(family.name) + (reversed ? ", padded, reversed" : ", padded"));
        for (auto work : {work_per_id, work_per_id_as_read}) {
          const double small = work(renamed(family.generate(1000), reversed));
          const double large = work(renamed(family.generate(8000), reversed));
          EXPECT_LE(small, bound.steps_per_id);
          EXPECT_LE(large, bound.steps_per_id);
          EXPECT_LE(large, 1.5 * small);
        }
      }
    }
  }
}

// The instance with a name of K0 (the dependency -> k0, listed first) in
// every sub-scheme and, with `in_left_sides`, in every left side as well.
bench::Instance with_free_name(bench::Instance instance, bool in_left_sides) {
  for (auto& scheme : instance.schemes) scheme.emplace_back("k0");
  if (in_left_sides) {
    for (auto& [left, right] : instance.dependencies) left.emplace_back("k0");
  }
  instance.dependencies.insert(instance.dependencies.begin(), {{}, {"k0"}});
  return instance;
}

// A free name is in every reached set from the start and is never derived:
// no sub-scheme waits for it, and in a left side it says nothing of where
// the unit lies on a chain, so the searches still run downstream first. The
// bounds of StaysLinearOnEveryAttackingShape hold with one everywhere.
TEST(EngineWorkTest, StaysLinearWithAFreeNameInEverySubScheme) {
  for (const auto& bound : kShapeBounds) {
    for (const bench::Family& family : bench::kFamilies) {
      if (family.name != bound.family) continue;
      for (bool in_left_sides : {false, true}) {
        SCOPED_TRACE(std::string(family.name) + (in_left_sides ? ", in every left side" : ""));
        for (auto work : {work_per_id, work_per_id_as_read}) {
          const double small = work(with_free_name(family.generate(1000), in_left_sides));
          const double large = work(with_free_name(family.generate(8000), in_left_sides));
          EXPECT_LE(small, bound.steps_per_id);
          EXPECT_LE(large, bound.steps_per_id);
          EXPECT_LE(large, 1.5 * small);
        }
      }
    }
  }
}

// Every search around a ring reaches the whole ring. Once one such R is
// kept, a search whose left side lies in it has its final R and stops: it
// neither completes the ring again nor keeps a copy of it.
TEST(EngineWorkTest, KeepsOneReachedSetForAWholeRing) {
  for (std::string_view name : {"multi_ring", "pair_ring"}) {
    for (const bench::Family& family : bench::kFamilies) {
      if (family.name != name) continue;
      SCOPED_TRACE(family.name);
      const bench::Instance instance = family.generate(2000);
      analysis::EngineWork work;
      EXPECT_TRUE(analysis::all_preserved(instance.decomposition(), instance.table(), {}, &work));
      EXPECT_EQ(work.kept_reaches, 1u);
    }
  }
}

// Each shortcut on the family that needs it: with the shortcut on, the
// work per input id stays within a bound at two sizes; with it off, the
// work on the smaller one exceeds that bound, so the family still shows
// what the shortcut is for. A broken shortcut fails its own test here.
struct ShortcutRun {
  double per_id = 0;                // all the engine's steps
  double distributions_per_id = 0;  // names handed to sub-schemes
};

ShortcutRun run_with(const bench::Instance& instance, const analysis::EngineLimits& limits) {
  const Decomposition decomposition = instance.decomposition();
  const DependencyTable table = instance.table();
  analysis::EngineWork work;
  EXPECT_EQ(analysis::all_preserved(decomposition, table, limits, &work), instance.preserved);
  const auto ids = static_cast<double>(input_ids(decomposition, table));
  return {static_cast<double>(work.total()) / ids, static_cast<double>(work.distributions) / ids};
}

const bench::Family& family_named(std::string_view name) {
  for (const bench::Family& family : bench::kFamilies) {
    if (family.name == name) return family;
  }
  ADD_FAILURE() << "no family " << name;
  return bench::kFamilies.front();
}

// A search whose key lies in a kept R that it reached has that R as R(K),
// and later searches from the same key are answered by it. pull_flood as a
// run reads it, at 4,000: its units Xi -> {H0, L0, Yi} share the key
// {H0, L0}, and each search joined the kept R only after walking both of
// its classes (88 steps per id; 3.4 when the key is kept).
TEST(EngineWorkTest, ASearchThatJoinsAKeptReachKeepsItsKey) {
  EXPECT_LE(work_per_id_as_read(family_named("pull_flood").generate(4000)), 6);
}

// The maps of one search's closures hold at most closure_entries_per_id
// entries per input id beside a floor, whatever the budgets do. Without
// groups, each sub-scheme of class_before_ring and split_ring reaches a
// closure of some n classes, n^2 entries in one search; past the limit a
// sub-scheme's closure is computed afresh, with the same verdict. With the
// groups, these families stay far below the limit and never spill.
TEST(EngineWorkTest, TheClosuresOfOneSearchHoldAtMostTheirLimit) {
  for (std::string_view name : {"class_before_ring", "split_ring", "padded_fan", "star_ring"}) {
    SCOPED_TRACE(name);
    const bench::Instance instance = family_named(name).generate(4000);
    const Decomposition decomposition = instance.decomposition();
    const DependencyTable table = instance.table();
    analysis::EngineWork work;
    EXPECT_EQ(analysis::all_preserved(decomposition, table, {}, &work), instance.preserved);
    EXPECT_EQ(work.spilled_closures, 0u);
    EXPECT_LE(work.most_closure_entries, input_ids(decomposition, table));
  }
  for (std::string_view name : {"class_before_ring", "split_ring"}) {
    const bench::Instance instance = family_named(name).generate(600);
    const Decomposition decomposition = instance.decomposition();
    const DependencyTable table = instance.table();
    const std::size_t ids = input_ids(decomposition, table);
    for (std::size_t per_id : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << name << ", " << per_id << " entries per id");
      analysis::EngineLimits limits;
      limits.groups = false;
      limits.learning = false;
      limits.kept_reaches = false;
      limits.closure_entries_floor = 0;
      limits.closure_entries_per_id = per_id;
      analysis::EngineWork capped;
      EXPECT_EQ(analysis::all_preserved(decomposition, table, limits, &capped), instance.preserved);
      EXPECT_LE(capped.most_closure_entries, per_id * ids + 3);
      EXPECT_GT(capped.spilled_closures, 0u);
    }
  }
}

analysis::EngineLimits without(bool analysis::EngineLimits::*shortcut) {
  analysis::EngineLimits limits;
  limits.*shortcut = false;
  return limits;
}

// Along a chain of proven units, the rules find the target in as many
// steps as the chain is long; the exact closures alone walk it again in
// every search.
TEST(EngineShortcutTest, TheImpliedClosureKeepsChainsLinear) {
  for (std::string_view name : {"skip_chain", "far_chain"}) {
    SCOPED_TRACE(name);
    const bench::Family& family = family_named(name);
    EXPECT_LE(run_with(family.generate(1000), {}).per_id, 3);
    EXPECT_LE(run_with(family.generate(8000), {}).per_id, 3);
    EXPECT_GT(
        run_with(family.generate(1000), without(&analysis::EngineLimits::implied_closure)).per_id,
        3);
  }
}

// Each link of split_chain is split over two sub-schemes; a rule learned
// from one search carries the next search across the split at once.
TEST(EngineShortcutTest, LearningKeepsSplitChainLinear) {
  const bench::Family& family = family_named("split_chain");
  EXPECT_LE(run_with(family.generate(1000), {}).per_id, 3);
  EXPECT_LE(run_with(family.generate(8000), {}).per_id, 3);
  EXPECT_GT(run_with(family.generate(1000), without(&analysis::EngineLimits::learning)).per_id, 3);
}

// Every search around a ring reaches the whole ring; with that R kept, the
// searches after the first stop as soon as they reach it.
TEST(EngineShortcutTest, KeptReachedSetsHalveTheWorkAroundARing) {
  for (std::string_view name : {"multi_ring", "pair_ring"}) {
    SCOPED_TRACE(name);
    const bench::Instance instance = family_named(name).generate(2000);
    const double kept = run_with(instance, {}).per_id;
    const double not_kept =
        run_with(instance, without(&analysis::EngineLimits::kept_reaches)).per_id;
    EXPECT_LE(kept, 0.6 * not_kept);
  }
}

// Around a ring of multi-name links, an exact closure enters the whole
// group in one event instead of walking the ring once per search; so too
// when each link is split in two units (split_ring), and when units that
// all watch one class come first (class_before_ring).
TEST(EngineShortcutTest, GroupsKeepRingsOfMultiNameLinksLinear) {
  for (std::string_view name : {"multi_ring", "pair_ring", "split_ring", "class_before_ring"}) {
    SCOPED_TRACE(name);
    const bench::Family& family = family_named(name);
    EXPECT_LE(run_with(family.generate(1000), {}).per_id, 30);
    EXPECT_LE(run_with(family.generate(8000), {}).per_id, 30);
    EXPECT_GT(run_with(family.generate(1000), without(&analysis::EngineLimits::groups)).per_id, 30);
  }
}

// Zero-padded, multi_ring's sub-schemes get their ids in ring order, and
// the round of the shared name B, which every sub-scheme holds, reaches the
// one beside the search only after all those before it. The pull hands B
// to a sub-scheme along with the first name of few sub-schemes it gets.
TEST(EngineShortcutTest, ThePullKeepsPaddedMultiRingDistributionsLinear) {
  const bench::Family& family = family_named("multi_ring");
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "padded, reversed" : "padded");
    EXPECT_LE(run_with(renamed(family.generate(1000), reversed), {}).distributions_per_id, 3);
    EXPECT_LE(run_with(renamed(family.generate(8000), reversed), {}).distributions_per_id, 3);
    EXPECT_GT(
        run_with(renamed(family.generate(1000), reversed), without(&analysis::EngineLimits::pull))
            .distributions_per_id,
        3);
  }
}

// A search that only completes what it found (completing_) pulls no names:
// around multi_ring, that pull hands each sub-scheme names again, some 15%
// more distributions than the 1.2 per input id measured when the bound was
// set.
TEST(EngineShortcutTest, NoPullWhileASearchCompletes) {
  const bench::Family& family = family_named("multi_ring");
  EXPECT_LE(run_with(family.generate(2000), {}).distributions_per_id, 1.3);
  EXPECT_LE(run_with(family.generate(16000), {}).distributions_per_id, 1.3);
}

// Each capped shortcut within its cap in every single search, on the
// family whose shape it is capped against, at two sizes eight times apart:
// without the caps, each of these grows with n.
//  - the pull walks the shorter of S and the reached names of many
//    sub-schemes: at most the largest sub-scheme (pull_flood: n/4 names of
//    many sub-schemes are reached, each sub-scheme holds at most 17);
//  - a fired unit enters its dead-end classes from the shorter of them and
//    S (ring_keys: one unit gains n classes, in n sub-schemes of two);
//  - a search's key reads at most key_steps_per_name steps per name of X
//    and of the unit's proven names, plus key_steps.
TEST(EngineCapTest, EachCappedShortcutStaysWithinItsCapInOneSearch) {
  const analysis::EngineLimits defaults;
  for (std::size_t n : {500, 4000}) {
    SCOPED_TRACE(n);
    for (std::string_view name : {"pull_flood", "ring_keys", "rule_walk", "foreign_first"}) {
      SCOPED_TRACE(name);
      const bench::Instance instance = family_named(name).generate(n);
      std::size_t largest_scheme = 0;
      for (const auto& scheme : instance.schemes)
        largest_scheme = std::max(largest_scheme, scheme.size());
      // A unit is one left side with its lines' right sides united.
      std::map<std::set<std::string>, std::set<std::string>> units;
      for (const auto& [left, right] : instance.dependencies) {
        auto& names = units[std::set<std::string>(left.begin(), left.end())];
        names.insert(left.begin(), left.end());
        names.insert(right.begin(), right.end());
      }
      std::size_t largest_unit = 0;
      for (const auto& [left, names] : units) largest_unit = std::max(largest_unit, names.size());
      for (std::size_t light : {defaults.light_schemes, std::size_t{1}}) {
        analysis::EngineLimits limits;
        limits.light_schemes = light;
        analysis::EngineWork work;
        EXPECT_TRUE(
            analysis::all_preserved(instance.decomposition(), instance.table(), limits, &work));
        EXPECT_LE(work.largest_pull, largest_scheme);
        EXPECT_LE(work.largest_dead_end_entry, largest_scheme);
        EXPECT_LE(work.largest_key, limits.key_steps_per_name * largest_unit + limits.key_steps);
      }
    }
  }
}

// fan_closures: the unit e -> {y0, ..., ym} fires in each of the m
// sub-schemes {e, yj}. Its gains enter closure_gain_step at a time behind
// those that the sub-scheme holds, and a closure computed afresh stops
// once it holds the sub-scheme's missing names, wanted gains first: so
// each {e, yj} costs a few steps, spilled or not. With every gain at once
// (the step past m) and room for every closure, each enters all m gains,
// and the work per id grows with m.
TEST(EngineCapTest, AFiredUnitsManyGainsEnterInSteps) {
  const auto per_id = [](std::size_t n, const analysis::EngineLimits& limits) {
    const bench::Instance instance = family_named("fan_closures").generate(n);
    const Decomposition decomposition = instance.decomposition();
    const DependencyTable table = instance.table();
    analysis::EngineWork work;
    EXPECT_TRUE(analysis::all_preserved(decomposition, table, limits, &work));
    return static_cast<double>(work.total()) / static_cast<double>(input_ids(decomposition, table));
  };
  analysis::EngineLimits afresh;
  afresh.closure_entries_floor = 0;
  afresh.closure_entries_per_id = 0;
  for (const auto& limits : {analysis::EngineLimits{}, afresh}) {
    const double small = per_id(1000, limits), large = per_id(8000, limits);
    EXPECT_LE(small, 9);
    EXPECT_LE(large, 9);
    EXPECT_LE(large, 1.5 * small);
  }
  analysis::EngineLimits at_once;  // and room for every closure
  at_once.closure_gain_step = std::size_t{1} << 20;
  at_once.closure_entries_floor = std::size_t{1} << 24;
  EXPECT_GT(per_id(2000, at_once), 2.5 * per_id(500, at_once));
}

// n searches {Xi, Ui} -> Ti, Ui in no sub-scheme, whose key rounds go
// from {Xi} (Xi -> e over {Xi, e}) to {e}, the left side of one unit of
// m proven names (e -> {Y0, ..., Ym} over {e, Y0, ..., Ym}); Y0 -> Ti over
// {Y0, Ti}. Past key_round_names the rounds do not go through that unit,
// so no search reads its m names; with the cap above m, every search
// does.
// Built by appending: GCC 12 warns falsely on "X" + std::to_string(i).
std::string numbered(const char* prefix, std::size_t i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

bench::Instance wide_round(std::size_t n, std::size_t m) {
  bench::Instance instance;
  bench::Instance::Names wide = {"e"};
  for (std::size_t j = 0; j < m; ++j) wide.push_back(numbered("Y", j));
  instance.schemes.push_back(wide);
  instance.dependencies.push_back({{"e"}, {wide.begin() + 1, wide.end()}});
  for (std::size_t i = 0; i < n; ++i) {
    const std::string x = numbered("X", i), t = numbered("T", i);
    instance.schemes.push_back({x, "e"});
    instance.schemes.push_back({"Y0", t});
    instance.dependencies.push_back({{x}, {"e"}});
    instance.dependencies.push_back({{"Y0"}, {t}});
    instance.dependencies.push_back({{x, numbered("U", i)}, {t}});
  }
  return instance;
}

TEST(EngineCapTest, KeyRoundsSkipAUnitOfManyProvenNames) {
  const analysis::EngineLimits defaults;
  const std::size_t m = 16 * defaults.key_round_names;
  // Every round's start: a key of at most two names and the unit's
  // proven names, within the cap.
  const std::uint64_t cap =
      defaults.key_rounds *
      (defaults.key_steps_per_name * (defaults.key_round_names + 2) + defaults.key_steps);
  for (std::size_t round_names : {defaults.key_round_names, m}) {
    SCOPED_TRACE(round_names);
    analysis::EngineLimits limits;
    limits.key_round_names = round_names;
    const bench::Instance instance = wide_round(500, m);
    analysis::EngineWork work;
    EXPECT_TRUE(analysis::all_preserved(instance.decomposition(), instance.table(), limits, &work));
    if (round_names < m) {
      EXPECT_LE(work.largest_key, cap);
    } else {
      EXPECT_GT(work.largest_key, cap);
    }
  }
}

// The shapes the caps are for do reach them: pull_flood pulls, and
// ring_keys enters dead ends, both many times, so the bounds above are not
// met by a shortcut that never runs.
TEST(EngineCapTest, TheCappedShortcutsRunOnTheirFamilies) {
  analysis::EngineWork pulled;
  const bench::Instance flood = family_named("pull_flood").generate(1000);
  EXPECT_TRUE(analysis::all_preserved(flood.decomposition(), flood.table(), {}, &pulled));
  EXPECT_GT(pulled.largest_pull, 0u);
  analysis::EngineWork entered;
  const bench::Instance keys = family_named("ring_keys").generate(1000);
  EXPECT_TRUE(analysis::all_preserved(keys.decomposition(), keys.table(), {}, &entered));
  EXPECT_GT(entered.largest_dead_end_entry, 0u);
  EXPECT_GT(entered.key_steps, 0u);
}

}  // namespace
}  // namespace fdpreserve

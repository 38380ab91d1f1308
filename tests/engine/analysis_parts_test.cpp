// The generic parts of the engine: strongly connected components, the
// keyed name table, the search map, the stamped arrays, the rows of ids
// that a run builds while it reads, and work done beside other work.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "attributes/parse_attribute_list.h"
#include "engine/engine_input.h"
#include "format/dependency_line.h"
#include "generators/schema_generators.h"
#include "support/beside_task.h"
#include "support/id_rows.h"
#include "support/key_map.h"
#include "support/name_ids.h"
#include "support/stamped.h"
#include "support/strong_components.h"
#include "testing/id_lists.h"

namespace fdpreserve::analysis {
namespace {

using testing_support::lists_of;
using testing_support::rows_of;

Dependency dependency_of(const std::string& line) {
  return parse_dependency(*cut_dependency_line(line));
}

TEST(StrongComponents, Table) {
  struct Case {
    const char* what;
    std::vector<std::vector<Id>> successors;
    std::vector<char> skip;
    std::vector<Id> expected;  // kNoId for skipped nodes
  };
  const Case cases[] = {
      {"no nodes", {}, {}, {}},
      {"one node, no edge", {{}}, {}, {0}},
      {"a self-loop is one component", {{0}}, {}, {0}},
      {"a chain: the sink first", {{1}, {2}, {}}, {}, {2, 1, 0}},
      {"a ring", {{1}, {2}, {0}}, {}, {0, 0, 0}},
      {"two rings joined one way", {{1}, {0, 2}, {3}, {2}}, {}, {1, 1, 0, 0}},
      {"a skipped node cuts the ring", {{1}, {2}, {0}}, {0, 1, 0}, {0, kNoId, 1}},
      {"parallel edges", {{1, 1}, {0, 0}}, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Id> component;
    const Id count = strong_components(rows_of(c.successors), c.skip, component);
    EXPECT_EQ(component, c.expected);
    const std::set<Id> distinct(c.expected.begin(), c.expected.end());
    EXPECT_EQ(count, distinct.size() - distinct.count(kNoId));
  }
}

TEST(StrongComponents, LongPathUsesNoStack) {
  const Id n = 1'000'000;
  Rows rows;
  for (Id node = 0; node < n; ++node) {
    rows.push((node + 1) % n);
    rows.end_row();
  }
  std::vector<Id> component;
  EXPECT_EQ(strong_components(rows, {}, component), 1u);
}

TEST(NameIds, NamesThatCollideUnderTheStandardHashGetTheirOwnIds) {
  const bench::Instance instance = bench::hash_flood(2000);
  NameIds ids(draw_run_seed());
  std::vector<std::string> names;
  for (const auto& scheme : instance.schemes) names.push_back(scheme.front());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ids.intern(names[i]), i);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ids.find(names[i]), i);
  EXPECT_EQ(ids.find("absent"), kNoId);
  EXPECT_EQ(ids.intern(""), names.size());
  EXPECT_EQ(ids.find(""), names.size());
  // The ids keep their own copy of the names: the strings may go.
  names.clear();
  names.shrink_to_fit();
  EXPECT_EQ(ids.name(0), instance.schemes.front().front());
  EXPECT_EQ(ids.name(static_cast<Id>(ids.size() - 1)), "");
  EXPECT_EQ(ids.find(instance.schemes.back().front()), ids.size() - 2);
}

TEST(NameIds, KeyedHashDependsOnTheKeyAndEveryByte) {
  const RunSeed a{1, 2};
  const RunSeed b{1, 3};
  EXPECT_NE(keyed_hash("name", a), keyed_hash("name", b));
  EXPECT_EQ(keyed_hash("name", a), keyed_hash("name", a));
  // Lengths across the 8-byte blocks, and a zero byte at the end.
  std::set<std::uint64_t> seen;
  std::string text;
  for (int length = 0; length <= 24; ++length) {
    EXPECT_TRUE(seen.insert(keyed_hash(text, a)).second) << length;
    text += '\0';
  }
}

TEST(KeyMap, GrowsAndClearsWhatItUsed) {
  KeyMap map(0x9E3779B97F4A7C15ull, 2);
  bool created = false;
  for (std::uint64_t key = 0; key < 5000; ++key) {
    map.find_or_insert(key << 32 | 7, static_cast<Id>(key), created);
    ASSERT_TRUE(created);
  }
  EXPECT_GT(map.capacity(), 5000u);  // grew from two slots to hold them all
  for (std::uint64_t key = 0; key < 5000; ++key) EXPECT_EQ(map.find(key << 32 | 7), key);
  map.find_or_insert(3ull << 32 | 7, 99, created);
  EXPECT_FALSE(created);
  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.find(3ull << 32 | 7), kNoId);

  KeySet set(0x9E3779B97F4A7C15ull, 2);
  for (std::uint64_t key = 0; key < 5000; ++key) ASSERT_TRUE(set.insert(key << 32 | 7));
  EXPECT_GT(set.capacity(), 5000u);
  EXPECT_FALSE(set.insert(3ull << 32 | 7));
  EXPECT_TRUE(set.contains(4999ull << 32 | 7));
  EXPECT_FALSE(set.contains(5000ull << 32 | 7));
  set.clear();
  EXPECT_FALSE(set.contains(3ull << 32 | 7));
  // A few keys after the table grew large are listed and cleared by the list.
  for (std::uint64_t key = 0; key < 10; ++key) ASSERT_TRUE(set.insert(key));
  EXPECT_EQ(set.size(), 10u);
  set.clear();
  for (std::uint64_t key = 0; key < 10; ++key) EXPECT_FALSE(set.contains(key));
  EXPECT_EQ(set.size(), 0u);

  // Released, a map is empty at its new small capacity and grows again.
  map.release(4);
  EXPECT_EQ(map.capacity(), 4u);
  EXPECT_EQ(map.find(3ull << 32 | 7), kNoId);
  for (std::uint64_t key = 0; key < 100; ++key) map.find_or_insert(key, 1, created);
  EXPECT_EQ(map.size(), 100u);
  EXPECT_EQ(map.find(99), 1u);
  map.clear();
  EXPECT_EQ(map.find(99), kNoId);
}

TEST(StampedArray, ForgetsEverythingWhenTheEpochWraps) {
  Epoch epoch(std::numeric_limits<Id>::max() - 1);
  StampedArray<Id> values(epoch, 4, 7);
  values.at(1) = 42;
  EXPECT_EQ(values.get(1), 42u);
  EXPECT_EQ(values.get(2), 7u);
  epoch.advance();  // the last value before the wrap
  EXPECT_FALSE(values.has(1));
  values.at(2) = 5;
  epoch.advance();  // wraps to 1: every stamp from before is void
  EXPECT_EQ(epoch.now(), 1u);
  EXPECT_FALSE(values.has(2));
  EXPECT_EQ(values.get(2), 7u);
}

TEST(StampedRecords, ForgetEverythingWhenTheEpochWraps) {
  struct Record {
    Id value = 7;
    bool marked = false;
  };
  Epoch epoch(std::numeric_limits<Id>::max());
  StampedRecords<Record> records(epoch);
  records.resize(3);
  records.at(1) = {42, true};
  EXPECT_EQ(records.get(1).value, 42u);
  EXPECT_EQ(records.get(2).value, 7u);
  epoch.advance();  // wraps to 1: the record from before is void
  EXPECT_EQ(records.get(1).value, 7u);
  EXPECT_FALSE(records.get(1).marked);
  EXPECT_FALSE(records.at(1).marked);
}

// Stamps made early in the clock's first round, which the clock reaches
// again after the wrap: only the reset at the wrap voids them. The clock is
// moved on to its last value by assignment, as 2^32 - 2 searches would.
TEST(StampedArrayAndRecords, StampsOfTheFirstRoundDoNotMatchTheSecond) {
  struct Record {
    Id value = 7;
  };
  Epoch epoch;
  StampedArray<Id> values(epoch, 4, 7);
  StampedRecords<Record> records(epoch);
  records.resize(4);
  values.at(1) = 42;
  records.at(1).value = 42;
  epoch.advance();
  values.at(2) = 43;
  records.at(2).value = 43;
  epoch = Epoch(std::numeric_limits<Id>::max());
  EXPECT_FALSE(values.has(1));
  epoch.advance();  // wraps to 1, the stamp of the first search
  ASSERT_EQ(epoch.now(), 1u);
  EXPECT_FALSE(values.has(1));
  EXPECT_EQ(values.get(1), 7u);
  EXPECT_EQ(records.get(1).value, 7u);
  epoch.advance();  // 2, the stamp of the second
  EXPECT_FALSE(values.has(2));
  EXPECT_EQ(values.get(2), 7u);
  EXPECT_EQ(records.get(2).value, 7u);
  EXPECT_EQ(records.at(2).value, 7u);
}

// Ids go to names in order of first sight, sub-schemes first, and only the
// names of the dependencies keep one, in that order.
TEST(EngineInput, Table) {
  struct Case {
    const char* what;
    std::vector<std::string> schemes;
    std::vector<std::string> dependencies;  // in the order given
    std::size_t name_count;
    std::vector<std::vector<Id>> left, right, scheme_rows;
  };
  const Case cases[] = {
      {"a left side seen again after another joins its unit; a repeat adds nothing",
       {},
       {"a->b", "c->d", "a->c", "a->b"},
       4,
       {{0}, {2}},
       {{1, 2}, {3}},
       {}},
      {"the names of a left side in id order, not name order",
       {},
       {"z->y", "y,z->x"},
       3,
       {{0}, {0, 1}},
       {{1}, {2}},
       {}},
      {"names no dependency holds are dropped and the others renumbered",
       {"a,b,x", "x,y", "b,y,z"},
       {"z->a,b"},
       3,
       {{2}},
       {{0, 1}},
       {{0, 1}, {}, {1, 2}}},
      {"every name held: the ids stay",
       {"a,b", "b,c"},
       {"c->a", "a->b"},
       3,
       {{2}, {0}},
       {{0}, {1}},
       {{0, 1}, {1, 2}}},
      {"empty sides", {"a"}, {"->a", "a->", "->a"}, 1, {{}, {0}}, {{0}, {}}, {{0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInput input(draw_run_seed());
    for (const std::string& scheme : c.schemes) input.add_scheme(parse_attribute_list(scheme));
    for (const std::string& line : c.dependencies) input.add_dependency(dependency_of(line));
    EXPECT_EQ(input.unit_count(), c.left.size());
    const EngineInput::Finished rows = std::move(input).finish();
    EXPECT_EQ(rows.name_count, c.name_count);
    EXPECT_EQ(lists_of(rows.left), c.left);
    EXPECT_EQ(lists_of(rows.right), c.right);
    EXPECT_EQ(lists_of(rows.schemes), c.scheme_rows);
  }
}

// The units are found by hash in a table that starts at 64 slots and is at
// most half full: left sides met again after the table grew, in another
// order, find their units.
TEST(EngineInput, UnitsAcrossTableGrowth) {
  for (std::size_t units : {1, 31, 32, 33, 500}) {
    SCOPED_TRACE(units);
    EngineInput input(draw_run_seed());
    auto add = [&](std::size_t i, char right) {
      const std::string number = std::to_string(i);
      input.add_dependency(
          Dependency{AttributeSet{"k", "l" + number}, AttributeSet{right + number}});
    };
    for (std::size_t i = 0; i < units; ++i) add(i, 'r');
    for (std::size_t i = units; i-- > 0;) add(i, 's');
    EXPECT_EQ(input.unit_count(), units);
    const EngineInput::Finished rows = std::move(input).finish();
    ASSERT_EQ(rows.right.size(), units);
    for (std::size_t unit = 0; unit < units; ++unit) EXPECT_EQ(rows.right[unit].size(), 2u);
  }
}

// On its own thread or at once, the task runs exactly once, and what it
// throws reaches the caller: from join() or from the constructor.
TEST(BesideTask, RunsOnceAndPassesOnWhatItThrew) {
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside" : "at once");
    int runs = 0;
    BesideTask task([&] { ++runs; }, beside);
    task.join();
    EXPECT_EQ(runs, 1);

    auto failing = [] { throw std::bad_alloc(); };
    if (beside) {
      BesideTask failed(failing, true);
      EXPECT_THROW(failed.join(), std::bad_alloc);
      // Left without join(), as when the caller throws: the task is waited
      // for, and what it threw is dropped.
      BesideTask unjoined(failing, true);
    } else {
      EXPECT_THROW(BesideTask(failing, false), std::bad_alloc);
    }
  }
}

}  // namespace
}  // namespace fdpreserve::analysis

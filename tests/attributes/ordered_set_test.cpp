#include "attributes/ordered_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"

namespace fdpreserve {
namespace {

using Numbers = OrderedSet<int>;

// A key that tells only the tens apart, so that elements of equal keys
// still go by their own order.
struct TensKey {
  static std::uint64_t of(int value) { return static_cast<std::uint64_t>(value / 10); }
};

template <typename Set>
std::vector<int> elements_of(const Set& set) {
  return {set.begin(), set.end()};
}

// Counts that cross a leaf (32), a leaf of leaves (32 * 32 = 1024), the
// next level up (32 * 32 * 16 = 16384, half-full inner nodes) and a few
// more, each inserted ascending, descending, scrambled and twice over.
TEST(OrderedSet, MatchesAnOrderedSetAcrossNodeSizes) {
  for (int count : {0, 1, 31, 32, 33, 64, 65, 1023, 1024, 1025, 16384, 40000}) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    std::vector<std::vector<int>> orders = {values, {values.rbegin(), values.rend()}, values};
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(count));
    for (std::size_t o = 0; o < orders.size(); ++o) {
      SCOPED_TRACE("count " + std::to_string(count) + ", order " + std::to_string(o));
      Numbers set;
      OrderedSet<int, TensKey> keyed;
      for (int value : orders[o]) {
        ASSERT_TRUE(set.insert(value));
        ASSERT_TRUE(keyed.insert(value));
      }
      for (int value : orders[o]) {
        ASSERT_FALSE(set.insert(value));
        ASSERT_FALSE(keyed.insert(value));
      }
      EXPECT_EQ(set.size(), values.size());
      EXPECT_EQ(elements_of(set), values);
      EXPECT_EQ(elements_of(keyed), values);
    }
  }
}

TEST(OrderedSet, InterleavedInsertsAgreeWithAnOrderedSet) {
  // Inserts that land before, between and after the leaves, with repeats.
  std::mt19937 random(7);
  Numbers set;
  std::set<int> expected;
  for (int i = 0; i < 20000; ++i) {
    const int value = static_cast<int>(random() % 30000) - 15000;
    EXPECT_EQ(set.insert(value), expected.insert(value).second);
  }
  EXPECT_EQ(elements_of(set), std::vector<int>(expected.begin(), expected.end()));
}

TEST(OrderedSet, CopiesAreDeepAndSwapExchanges) {
  Numbers a;
  for (int i = 0; i < 2000; ++i) a.insert(i * 3);
  Numbers copy = a;
  copy.insert(1);
  EXPECT_EQ(a.size(), 2000u);
  EXPECT_EQ(copy.size(), 2001u);
  Numbers b;
  b.insert(-1);
  a.swap(b);
  EXPECT_EQ(elements_of(a), std::vector<int>{-1});
  EXPECT_EQ(b.size(), 2000u);
  Numbers moved = std::move(b);
  EXPECT_EQ(moved.size(), 2000u);
  a = moved;
  EXPECT_EQ(elements_of(a), elements_of(moved));
}

// Draining hands over every element in order across the node sizes, and a
// set whose taker throws midway is left empty and usable (the sanitizers see
// to the freed leaves).
TEST(OrderedSet, DrainTakesEveryElementInOrderAndLeavesTheSetEmpty) {
  for (int count : {0, 1, 32, 33, 1025, 40000}) {
    SCOPED_TRACE("count " + std::to_string(count));
    OrderedSet<std::string> set;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) expected.push_back(std::to_string(i));
    for (const std::string& value : expected) set.insert(value);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> taken;
    set.drain([&](std::string&& value) { taken.push_back(std::move(value)); });
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.begin(), set.end());
    EXPECT_TRUE(set.insert("again"));
    EXPECT_EQ(set.size(), 1u);
  }
  Numbers set;
  for (int i = 0; i < 5000; ++i) set.insert(i);
  int seen = 0;
  EXPECT_THROW(set.drain([&](int&&) {
    if (++seen == 2000) throw std::runtime_error("taker failed");
  }),
               std::runtime_error);
  EXPECT_TRUE(set.empty());
  set.insert(7);
  EXPECT_EQ(elements_of(set), std::vector<int>{7});
}

// The containers look at the first eight bytes of a set's first name
// before the sets: sets whose keys tie, or whose names are shorter than the
// key or hold zero bytes, must still come in set order.
TEST(Decomposition, KeepsSetOrderWhenOrderKeysTie) {
  using namespace std::string_literals;
  const std::vector<AttributeSet> ascending = {
      {},
      {""},
      {"", "a"},
      {"\0"s},
      {"a"},
      {"a", "b"},
      {"a\0"s},
      {"abcdefg"},
      {"abcdefg\0"s},
      {"abcdefgh"},
      {"abcdefgh", "abd"},
      {"abcdefgh", "b"},
      {"abcdefgh\0"s},
      {"abcdefghi"},
      {"abcdefghj"},
      {"abcdefgi"},
      {"\xF5"},
  };
  std::vector<AttributeSet> scrambled = ascending;
  for (int round = 0; round < 3; ++round) {
    std::shuffle(scrambled.begin(), scrambled.end(), std::mt19937(round));
    Decomposition decomposition;
    DependencyTable table;
    for (const AttributeSet& set : scrambled) {
      decomposition.insert(set);
      table.insert({set, {"x"}});
      table.insert({set, {}});
    }
    EXPECT_EQ(std::vector<AttributeSet>(decomposition.begin(), decomposition.end()), ascending);
    std::vector<Dependency> expected;
    for (const AttributeSet& set : ascending) {
      expected.push_back({set, {}});
      expected.push_back({set, {"x"}});
    }
    EXPECT_EQ(std::vector<Dependency>(table.begin(), table.end()), expected);
  }
}

}  // namespace
}  // namespace fdpreserve

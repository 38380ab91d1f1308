// Single inserts into AttributeSet in every order, across the sizes where a
// packed set turns into a tree, a leaf splits and an index node splits,
// against std::set<std::string>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attribute_set.h"
#include "attributes/internal/set_builder.h"
#include "attributes/internal/set_tree.h"
#include "attributes/parse_attribute_list.h"
#include "testing/failing_allocator.h"

namespace fdpreserve {
namespace {

using set_tree::kFanout;
using set_tree::kLeafBytes;
using set_tree::kLeafNames;

static_assert(std::bidirectional_iterator<AttributeSet::const_iterator>);

using Reference = std::set<std::string>;

bool is_tree(const AttributeSet& set) {
  const AttributeSet::Block* block = AttributeSetBuilder::block_of(set);
  return block != nullptr && block->is_tree();
}

// Checks every query of the set against the reference: the walk both ways,
// size, and look-ups of every name and of names next to them.
void expect_same(const AttributeSet& set, const Reference& expected) {
  ASSERT_EQ(set.size(), expected.size());
  ASSERT_EQ(std::vector<std::string>(set.begin(), set.end()),
            std::vector<std::string>(expected.begin(), expected.end()));
  ASSERT_EQ(std::vector<std::string>(std::make_reverse_iterator(set.end()),
                                     std::make_reverse_iterator(set.begin())),
            std::vector<std::string>(expected.rbegin(), expected.rend()));
  for (const std::string& name : expected) {
    ASSERT_TRUE(set.contains(name)) << name.size() << " bytes: " << name.substr(0, 40);
    for (const std::string& near : {name + '\0', name + "\xff", name.substr(0, name.size() / 2)}) {
      ASSERT_EQ(set.contains(near), expected.count(near) == 1) << near.substr(0, 40);
    }
  }
}

// Deterministic names for the rows below: the i-th of `count`, `length`
// bytes long, distinct, and in name order as i grows.
std::string name_of(std::uint32_t i, std::size_t length) {
  std::string name(std::max<std::size_t>(length, 4), 'n');
  for (int byte = 0; byte < 4; ++byte) name[3 - byte] = static_cast<char>(i >> (8 * byte));
  return name.substr(0, std::max<std::size_t>(length, 4));
}

// kTreeThenAscending holds back the first name until the set is larger than
// a leaf, so that it makes the set a tree, and then goes on in order.
enum class Order { kAscending, kDescending, kScrambled, kTreeThenAscending };

std::vector<std::uint32_t> order_of(std::uint32_t count, Order order) {
  std::vector<std::uint32_t> indices(count);
  for (std::uint32_t i = 0; i < count; ++i) indices[i] = i;
  if (order == Order::kDescending) std::reverse(indices.begin(), indices.end());
  if (order == Order::kTreeThenAscending) {
    std::rotate(indices.begin(), indices.begin() + 1,
                indices.begin() + std::min<std::uint32_t>(count, kLeafNames + 2));
  }
  if (order == Order::kScrambled) {
    std::uint32_t state = count;
    for (std::uint32_t i = count; i > 1; --i) {
      state = state * 1664525u + 1013904223u;
      std::swap(indices[i - 1], indices[(state >> 8) % i]);
    }
  }
  return indices;
}

TEST(AttributeSetTree, SizesAroundEveryLimitInEveryOrder) {
  struct Row {
    const char* what;
    std::size_t length;  // of every name
    std::uint32_t counts[3];
  };
  // A leaf holds kLeafNames names or kLeafBytes bytes, whichever comes
  // first; names longer than half a leaf take a leaf each, so the counts
  // of leaves cross the index's fan-out on one level and on two.
  const Row rows[] = {
      {"names, around one leaf's count", 4, {kLeafNames - 1, kLeafNames, kLeafNames + 1}},
      {"names, around two leaves' count",
       4,
       {2 * kLeafNames - 1, 2 * kLeafNames, 2 * kLeafNames + 1}},
      {"bytes, around one leaf's bytes",
       64,
       {kLeafBytes / 64 - 1, kLeafBytes / 64, kLeafBytes / 64 + 1}},
      {"a leaf each, around the fan-out", kLeafBytes / 2 + 1, {kFanout - 1, kFanout, kFanout + 1}},
      {"a leaf each, around the fan-out squared",
       kLeafBytes / 2 + 1,
       {kFanout * kFanout - 1, kFanout * kFanout, kFanout * kFanout + 1}},
      {"names longer than a leaf", kLeafBytes + 1, {1, 2, kFanout + 1}},
  };
  for (const Row& row : rows) {
    for (Order order :
         {Order::kAscending, Order::kDescending, Order::kScrambled, Order::kTreeThenAscending}) {
      for (std::uint32_t count : row.counts) {
        SCOPED_TRACE(std::string(row.what) + ", " + std::to_string(count) + " names, order " +
                     std::to_string(static_cast<int>(order)));
        AttributeSet set;
        Reference expected;
        // A name that comes before a name of the set, once the set holds
        // more than one leaf's worth, makes it a tree; appends never do.
        bool inside_a_large_set = false;
        std::size_t bytes = 0;
        for (std::uint32_t i : order_of(count, order)) {
          const std::string name = name_of(i, row.length);
          bytes += name.size();
          inside_a_large_set |= expected.upper_bound(name) != expected.end() &&
                                (expected.size() + 1 > kLeafNames || bytes > kLeafBytes);
          ASSERT_TRUE(set.insert(name));
          expected.insert(name);
          ASSERT_FALSE(set.insert(name));
        }
        expect_same(set, expected);
        EXPECT_EQ(is_tree(set), inside_a_large_set);
        if (is_tree(set) && row.length > kLeafBytes / 2) {
          const AttributeSet::Block& tree = *AttributeSetBuilder::block_of(set);
          EXPECT_EQ(set_tree::leaf_count(tree), count);
          EXPECT_GE(set_tree::height(tree), count > kFanout * kFanout ? 3
                                            : count > kFanout         ? 2
                                                                      : 1);
        }
        const AttributeSet copy = set;
        EXPECT_FALSE(is_tree(copy));
        EXPECT_EQ(copy, set);
        expect_same(copy, expected);
      }
    }
  }
}

// Names for the differential test: mostly short, over a few bytes that
// matter to the order, so that many are prefixes of others; half of them
// after a prefix longer than the keys of the index; now and then empty, or
// as long as half a leaf or longer than a leaf.
class NameSource {
 public:
  explicit NameSource(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::string name() {
    const std::uint32_t shape = next() % 100;
    if (shape == 0) return "";
    std::size_t length = next() % 12;
    if (shape == 1) length = kLeafBytes / 2 + next() % 8;
    if (shape == 2) length = kLeafBytes + next() % 600;
    static constexpr char kBytes[] = {'\0', 'a', 'b', '\x7f', '\x80', '\xff'};
    std::string name(length, 'a');
    for (char& c : name) c = kBytes[next() % sizeof kBytes];
    if (shape % 2 == 0) return "a-prefix-that-half-of-the-names-share:" + name;
    return name;
  }

 private:
  std::uint32_t state_;
};

TEST(AttributeSetTree, MixedInsertsMatchAnOrderedSet) {
  // Runs of inserts in scrambled, ascending and descending order, with
  // repeats, each run checked as a whole against the reference.
  NameSource source(7);
  AttributeSet set;
  Reference expected;
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::string> names;
    const std::uint32_t length = source.next() % (run < 20 ? 40 : 400);
    for (std::uint32_t i = 0; i < length; ++i) names.push_back(source.name());
    const std::uint32_t order = source.next() % 3;
    if (order == 1) std::sort(names.begin(), names.end());
    if (order == 2) std::sort(names.rbegin(), names.rend());
    for (const std::string& name : names) {
      ASSERT_EQ(set.insert(name), expected.insert(name).second) << name.size() << " bytes";
    }
    expect_same(set, expected);
  }
  EXPECT_TRUE(is_tree(set));
}

// A reference and the set built from it by single inserts in a scrambled
// order, or packed by the parser when the names hold no comma.
struct Pair {
  Reference names;
  AttributeSet set;
};

Pair random_pair(NameSource& source, std::uint32_t count, bool packed) {
  Pair pair;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name = source.name();
    std::replace(name.begin(), name.end(), ',', ';');
    pair.names.insert(name);
  }
  if (packed) {
    std::string text;
    for (const std::string& name : pair.names) text += name + ",";
    pair.set = parse_attribute_list(text);
  } else {
    std::vector<std::string> scrambled(pair.names.begin(), pair.names.end());
    for (std::uint32_t i :
         order_of(static_cast<std::uint32_t>(scrambled.size()), Order::kScrambled)) {
      pair.set.insert(scrambled[i]);
    }
  }
  return pair;
}

TEST(AttributeSetTree, SetOperationsAgreeBetweenPackedAndTreeSets) {
  NameSource source(11);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Small sets from a narrow pool overlap much; large ones become trees.
    const std::uint32_t x_count = source.next() % (round % 2 == 0 ? 40 : 600);
    const std::uint32_t y_count = source.next() % (round % 3 == 0 ? 40 : 600);
    Pair x = random_pair(source, x_count, round % 4 == 0);
    Pair y = random_pair(source, y_count, round % 4 == 1);
    if (round % 5 == 0) {  // equal names in two forms
      y.names = x.names;
      y.set = AttributeSet(x.set);
      for (const std::string& name : x.names) y.set.insert(name);
    }
    if (round % 5 == 1 && !x.names.empty()) {  // one a subset of the other
      y.names = x.names;
      // Now and then the name missing from the subset is the last, past
      // every name of the subset.
      const std::size_t missing =
          round % 10 == 1 ? x.names.size() - 1 : source.next() % x.names.size();
      y.names.erase(std::next(y.names.begin(), static_cast<long>(missing)));
      AttributeSet subset;
      for (const std::string& name : y.names) subset.insert(name);
      y.set = std::move(subset);
    }
    const Reference& a = x.names;
    const Reference& b = y.names;
    std::vector<std::string> united;
    std::vector<std::string> common;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(united));
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    const AttributeSet u = attribute_union(x.set, y.set);
    const AttributeSet i = attribute_intersection(x.set, y.set);
    EXPECT_EQ(std::vector<std::string>(u.begin(), u.end()), united);
    EXPECT_EQ(std::vector<std::string>(i.begin(), i.end()), common);
    EXPECT_EQ(is_subset(x.set, y.set), std::includes(b.begin(), b.end(), a.begin(), a.end()));
    EXPECT_EQ(is_subset(y.set, x.set), std::includes(a.begin(), a.end(), b.begin(), b.end()));
    EXPECT_EQ(is_equal(x.set, y.set), a == b);
    EXPECT_EQ(x.set == y.set, a == b);
    EXPECT_EQ(x.set < y.set, a < b);
    EXPECT_EQ(y.set < x.set, b < a);
    EXPECT_EQ((x.set <=> y.set) == 0, a == b);
  }
}

TEST(AttributeSetTree, CopiesAreDeepAndPackedMovesAndSwapsTakeTheTree) {
  AttributeSet tree;
  Reference expected;
  for (std::uint32_t i : order_of(500, Order::kScrambled)) {
    tree.insert(name_of(i, 20));
    expected.insert(name_of(i, 20));
  }
  ASSERT_TRUE(is_tree(tree));

  AttributeSet copy = tree;
  EXPECT_FALSE(is_tree(copy));
  copy.insert("only in the copy");
  tree.insert("only in the tree");
  EXPECT_FALSE(tree.contains("only in the copy"));
  EXPECT_FALSE(copy.contains("only in the tree"));
  tree = copy;
  EXPECT_EQ(tree, copy);
  EXPECT_FALSE(is_tree(tree));

  tree.insert("another one");  // inside a packed set larger than a leaf
  expected.insert("only in the copy");
  expected.insert("another one");
  ASSERT_TRUE(is_tree(tree));
  const AttributeSet::Block* block = AttributeSetBuilder::block_of(tree);
  AttributeSet moved = std::move(tree);
  EXPECT_EQ(AttributeSetBuilder::block_of(moved), block);
  EXPECT_TRUE(tree.empty());  // NOLINT(bugprone-use-after-move): moved-from sets are empty
  expect_same(moved, expected);

  AttributeSet small = {"x"};
  small.swap(moved);
  EXPECT_EQ(AttributeSetBuilder::block_of(small), block);
  EXPECT_EQ(moved, AttributeSet({"x"}));
  expect_same(small, expected);
  small = std::move(moved);
  EXPECT_EQ(small, AttributeSet({"x"}));
}

TEST(AttributeSetTree, AnInsertInsideALargeParsedSetConvertsItWhole) {
  // The parser packs the set in one pass; the first insert inside it builds
  // the tree from all of it at once, with as many leaves as index nodes
  // around the fan-out and its square.
  struct Row {
    std::size_t length;
    std::uint32_t count;
  };
  const Row rows[] = {{kLeafBytes / 2 + 1, kFanout - 1},
                      {kLeafBytes / 2 + 1, kFanout},
                      {kLeafBytes / 2 + 1, kFanout + 1},
                      {kLeafBytes / 2 + 1, kFanout * kFanout},
                      {kLeafBytes / 2 + 1, kFanout * kFanout + 1},
                      {kLeafBytes + 1, kFanout + 1},
                      {6, 40 * kFanout * kFanout}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.count) + " names of " + std::to_string(row.length) + " bytes");
    Reference expected;
    std::string text;
    for (std::uint32_t i = 0; i < row.count; ++i) {
      std::string name = name_of(2 * i + 1, row.length);
      std::replace(name.begin(), name.end(), ',', ';');
      text += name + ",";
      expected.insert(name);
    }
    AttributeSet set = parse_attribute_list(text);
    ASSERT_FALSE(is_tree(set));
    NameSource source(row.count);
    for (int i = 0; i < 200; ++i) {
      const std::string name = source.name();
      ASSERT_EQ(set.insert(name), expected.insert(name).second);
    }
    ASSERT_TRUE(is_tree(set));
    expect_same(set, expected);
  }
}

TEST(AttributeSetTree, SubsetAndIntersectionStopAtANamePastTheEnd) {
  // The first set's names are all in the second but its last, which comes
  // after every name of the second; the sizes do not tell.
  for (std::uint32_t count : {3u, 3 * kLeafNames}) {
    for (bool first_tree : {false, true}) {
      for (bool second_tree : {false, true}) {
        SCOPED_TRACE(std::to_string(count) + (first_tree ? " tree" : " packed") +
                     (second_tree ? " in tree" : " in packed"));
        const auto build = [](const std::vector<std::string>& names, bool tree) {
          AttributeSet set;
          // Descending inserts make a tree, ascending ones a packed set.
          if (tree) {
            for (auto name = names.rbegin(); name != names.rend(); ++name) set.insert(*name);
          } else {
            for (const std::string& name : names) set.insert(name);
          }
          return set;
        };
        std::vector<std::string> first;
        std::vector<std::string> second;
        for (std::uint32_t i = 0; i < count; ++i) {
          second.push_back(name_of(i, 8));
          if (i % 2 == 0) first.push_back(name_of(i, 8));
        }
        first.push_back(name_of(count, 8));
        const AttributeSet a = build(first, first_tree);
        const AttributeSet b = build(second, second_tree);
        EXPECT_FALSE(is_subset(a, b));
        first.pop_back();
        const AttributeSet common = attribute_intersection(a, b);
        EXPECT_EQ(std::vector<std::string>(common.begin(), common.end()), first);
        EXPECT_TRUE(is_subset(common, b));
      }
    }
  }
}

TEST(AttributeSetTree, AnInsertThatRunsOutOfMemoryLeavesTheSetAsItWas) {
  // Every allocation of every insert fails in turn: the one that turns a
  // packed set into a tree, leaf splits into two and three, index node and
  // root splits. The set must hold what it held, and take the insert later.
  NameSource source(3);
  AttributeSet set;
  Reference expected;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = i < 70 ? name_of(static_cast<std::uint32_t>(i), 8) : source.name();
    for (long allocation = 0;; ++allocation) {
      failing_allocator::fail_after(allocation);
      bool failed = false;
      try {
        set.insert(name);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      const bool reached = !failing_allocator::disarm();
      ASSERT_EQ(failed, reached);
      if (!failed) break;
      ASSERT_EQ(set.size(), expected.size());
      ASSERT_EQ(set.contains(name), expected.count(name) == 1);
      ASSERT_TRUE(std::equal(set.begin(), set.end(), expected.begin(), expected.end()));
    }
    expected.insert(name);
  }
  expect_same(set, expected);
}

TEST(AttributeSetTree, TheParserMergesIntoATreeSet) {
  // A set that single inserts made a tree still reads as a set where the
  // parser's merges take it as their first argument.
  AttributeSet tree;
  Reference expected;
  for (std::uint32_t i : order_of(300, Order::kDescending)) {
    tree.insert(name_of(2 * i, 8));
    expected.insert(name_of(2 * i, 8));
  }
  ASSERT_TRUE(is_tree(tree));
  std::vector<std::string> more;
  for (std::uint32_t i = 0; i < 600; i += 3) more.push_back(name_of(i, 8));
  std::vector<std::string_view> views(more.begin(), more.end());
  std::sort(views.begin(), views.end());
  const AttributeSet merged = AttributeSetBuilder::merged(std::move(tree), views);
  expected.insert(more.begin(), more.end());
  EXPECT_FALSE(is_tree(merged));
  expect_same(merged, expected);
}

}  // namespace
}  // namespace fdpreserve

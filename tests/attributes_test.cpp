/*
 * Checks how text is parsed into sets of names, how names are sorted and made unique, and how such
 * sets compare and combine. The parser and sort tests compare results with hand-written lists or
 * with the standard library's own sorting. Later tests carry the same order up to sets of sets and
 * pairs of sets, some building their inputs with parse_attribute_list. Each test makes its own
 * data, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "attributes/internal/name_sort.h"
#include "attributes/parse_attribute_list.h"

namespace fdpreserve {
namespace {

// Copies in iteration order, so comparing with a vector checks order and repeats as well as
// contents.
std::vector<std::string> names_of(const AttributeSet& set) { return {set.begin(), set.end()}; }

// A comma ends a field, and an empty field is a name unless it follows the last comma. So "a,,"
// holds "a" and one empty name, and ",," holds two empty fields that merge into one. Spaces and a
// carriage return stay part of the name.
TEST(ParseAttributeList, SplitsAtEveryCommaButDropsTheFieldAfterAFinalOne) {
  struct Case {
    std::string text;
    std::vector<std::string> names;  // in name order
  };
  // The explicit length of 5 keeps the zero byte in "a\0b,a"; without it the string would end
  // after "a".
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"b,a,b", {"a", "b"}},
      {"A,a", {"A", "a"}},
      {",a", {"", "a"}},
      {"a,", {"a"}},
      {"a,b,", {"a", "b"}},
      {"a,,", {"", "a"}},
      {"a,,b", {"", "a", "b"}},
      {",", {""}},
      {",,", {""}},
      {"a, b", {" b", "a"}},
      {" a ,a", {" a ", "a"}},
      {"a,b\r", {"a", "b\r"}},
      {"x->y", {"x->y"}},
      {std::string("\xF5,\x80,z", 5), {"z", "\x80", "\xF5"}},
      {std::string("a\0b,a", 5), {"a", std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(names_of(parse_attribute_list(c.text)), c.names);
  }
}

TEST(ParseAttributeList, LongListsWithRepeatsGiveEachNameOnceInOrder) {
  // Enough fields for the parser to insert them in several sorted batches.
  std::string text;
  std::set<std::string> expected;
  for (unsigned i = 0; i < 50000; ++i) {
    // 7919 and 20011 share no factor, so 20011 fields in a row are all different (0, 7919, 15838,
    // 3746, ...) and then the cycle repeats. 50000 fields thus give each name two or three times.
    const std::string name = std::to_string((i * 7919u) % 20011u);
    // The last name gets a comma too, which must not add an empty name.
    text += name + ",";
    expected.insert(name);
  }
  EXPECT_EQ(names_of(parse_attribute_list(text)),
            std::vector<std::string>(expected.begin(), expected.end()));
}

// The sort against std::string's order, with std::unique for the repeats.
void expect_sorted_unique(const std::vector<std::string>& names) {
  // The views point into the strings of names, so the expected list is sorted in a copy.
  std::vector<std::string_view> views(names.begin(), names.end());
  // The returned count is how many unique names stand at the front; the rest is cut off.
  views.resize(sort_unique_names(views));
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), expected);
}

TEST(SortUniqueNames, MatchesByteOrderOnTrickyNames) {
  using namespace std::string_literals;
  const std::string prefix(40, 'p');  // longer than several key steps
  // The s suffix keeps zero bytes: "a\0"s has two bytes and must sort after "a", not merge with
  // it.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", "", ""},
      {"a", "", "a\0"s, "\0"s, "\0\0"s, "", "a"},
      // A name before the longer names it begins, at and around a key step.
      {"abcdefgh", "abcdefg", "abcdefghi", "abcdefg\0"s, "abcdef", "abcdefg\xff", "abcdefgh"},
      {"\x80", "\xff", "\x7f", "a\xff", "a\x80", "a\x7f", "\xff\xff", "A"},
      {prefix + "b", prefix, prefix + "a", prefix + "\0"s, prefix + "b", prefix + "\xff", prefix},
      {prefix + prefix, prefix + prefix, prefix + prefix},
  };
  for (const auto& names : cases) expect_sorted_unique(names);
}

TEST(SortUniqueNames, MatchesByteOrderOnManyNames) {
  // Names over a few bytes that matter to the order, many repeated, after a
  // shared prefix, in scrambled, ascending and descending order: partitions,
  // small ranges and deeper steps all take part.
  const char alphabet[] = {'\0', '\x01', 'a', '\x7f', '\x80', '\xff'};
  std::vector<std::string> names;
  // A fixed start and wrapping unsigned arithmetic give the same names on every run.
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    std::string name = i % 2 == 0 ? "shared-prefix-of-names-" : "";
    state = state * 1664525u + 1013904223u;
    // Lengths run from 0 to 23, so empty names and the bare prefix can occur. The bytes are drawn
    // from a copy, leaving the outer sequence untouched.
    for (std::uint32_t length = (state >> 8) % 24, bits = state; length > 0; --length) {
      bits = bits * 1664525u + 1013904223u;
      name += alphabet[(bits >> 16) % sizeof alphabet];
    }
    names.push_back(name);
  }
  expect_sorted_unique(names);
  std::sort(names.begin(), names.end());
  expect_sorted_unique(names);
  std::reverse(names.begin(), names.end());
  expect_sorted_unique(names);
}

TEST(SortUniqueNames, EqualLongNamesTakeNoStack) {
  // Thousands of key steps for the same two names.
  const std::string name(1 << 20, 'x');
  // The name ending in "y" differs only after a million shared bytes, so the sort must go all the
  // way through.
  expect_sorted_unique({name, name, name + "y", name});
}

// Where char is signed, comparing plain chars would put "\x80" and "\xF5x" before "B".
TEST(AttributeSet, NamesAreInUnsignedByteOrder) {
  const AttributeSet set = {"ab", "a", "", "B", "\xF5x", "~", "\x80"};
  EXPECT_EQ(names_of(set), (std::vector<std::string>{"", "B", "a", "ab", "~", "\x80", "\xF5x"}));
}

TEST(AttributeSet, InsertKeepsEachNameOnce) {
  AttributeSet set;
  EXPECT_TRUE(set.insert("a"));
  EXPECT_FALSE(set.insert("a"));
  EXPECT_TRUE(set.insert(""));
  // The empty string counts as an ordinary name, whether given as a literal or a std::string.
  EXPECT_FALSE(set.insert(std::string("")));
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(""));
  EXPECT_FALSE(set.contains("a "));
}

// The first differing name decides, so {"", "a"} precedes the shorter {"a"}; a set that begins
// another comes first. Testing both directions shows the order is strict.
TEST(AttributeSet, SetOrderComparesTheNameSequences) {
  const std::vector<AttributeSet> ascending = {{},         {""},  {"", "a"},  {"a"},   {"a", "b"},
                                               {"a", "c"}, {"b"}, {"b", "c"}, {"\xF5"}};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(ascending[i], ascending[i + 1]);
    EXPECT_FALSE(ascending[i + 1] < ascending[i]);
  }
}

TEST(Decomposition, HoldsEqualSubSchemesOnce) {
  Decomposition decomposition;
  EXPECT_TRUE(decomposition.insert(parse_attribute_list("a,b")));
  EXPECT_FALSE(decomposition.insert(parse_attribute_list("b,a,b")));
  EXPECT_TRUE(decomposition.insert(parse_attribute_list("a")));
  ASSERT_EQ(decomposition.size(), 2u);
  // Inserted last, {"a"} still comes first because it begins {"a", "b"}.
  EXPECT_EQ(*decomposition.begin(), AttributeSet({"a"}));
}

// Only a repeat of the whole pair is refused; two dependencies with left side {"a"} both stay,
// ordered by their right sides.
TEST(DependencyTable, OrdersByLeftThenRightAndKeepsSharedLeftSides) {
  DependencyTable table;
  EXPECT_TRUE(table.insert({{"b"}, {"a"}}));
  EXPECT_TRUE(table.insert({{"a"}, {"c"}}));
  EXPECT_TRUE(table.insert({{"a"}, {"b"}}));
  EXPECT_FALSE(table.insert({{"a"}, {"b"}}));
  EXPECT_TRUE(table.insert({{}, {"z"}}));
  const std::vector<Dependency> expected = {
      {{}, {"z"}}, {{"a"}, {"b"}}, {{"a"}, {"c"}}, {{"b"}, {"a"}}};
  EXPECT_EQ(std::vector<Dependency>(table.begin(), table.end()), expected);
}

TEST(SetOperations, AgreeOnEmptyAndOverlappingSets) {
  const AttributeSet empty;
  const AttributeSet ab = {"a", "b"};
  const AttributeSet bc = {"b", "c"};
  const AttributeSet ac = {"a", "c"};

  EXPECT_EQ(attribute_union(ab, bc), AttributeSet({"a", "b", "c"}));
  EXPECT_EQ(attribute_union(ab, empty), ab);
  EXPECT_EQ(attribute_union(empty, ab), ab);

  EXPECT_EQ(attribute_intersection(ab, bc), AttributeSet({"b"}));
  EXPECT_TRUE(attribute_intersection(ab, empty).empty());
  EXPECT_TRUE(attribute_intersection(empty, ab).empty());

  EXPECT_TRUE(is_subset(empty, empty));
  EXPECT_TRUE(is_subset(empty, ab));
  EXPECT_FALSE(is_subset(ab, empty));
  EXPECT_TRUE(is_subset(AttributeSet({"b"}), ab));
  EXPECT_FALSE(is_subset(ab, bc));

  EXPECT_TRUE(is_equal(empty, empty));
  EXPECT_TRUE(is_equal(ab, parse_attribute_list("b,a,b")));
  // Equal sizes with a different last name, then a set that merely begins the other: neither size
  // nor shared names alone may decide.
  EXPECT_FALSE(is_equal(ab, ac));
  EXPECT_FALSE(is_equal(ab, AttributeSet({"a"})));
}

TEST(AttributeSet, SwapExchangesContents) {
  AttributeSet a = {"x"};
  AttributeSet b = {"y", "z"};
  a.swap(b);
  EXPECT_EQ(a, AttributeSet({"y", "z"}));
  EXPECT_EQ(b, AttributeSet({"x"}));
}

}  // namespace
}  // namespace fdpreserve

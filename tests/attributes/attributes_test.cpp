#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "attributes/internal/list_parse_work.h"
#include "attributes/internal/name_sort.h"
#include "attributes/parse_attribute_list.h"

namespace fdpreserve {
namespace {

std::vector<std::string> names_of(const AttributeSet& set) { return {set.begin(), set.end()}; }

template <typename Names>
AttributeSet set_of(const Names& names) {
  AttributeSet set;
  for (const std::string& name : names) set.insert(name);
  return set;
}

TEST(ParseAttributeList, SplitsAtEveryCommaButDropsTheFieldAfterAFinalOne) {
  struct Case {
    std::string text;
    std::vector<std::string> names;  // in name order
  };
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
      // Fields of 15, 16 and 17 bytes: around the second word of the scan.
      {std::string(15, 'p') + ",q", {std::string(15, 'p'), "q"}},
      {std::string(16, 'p') + ",q", {std::string(16, 'p'), "q"}},
      {std::string(17, 'p') + ",q", {std::string(17, 'p'), "q"}},
      {"q," + std::string(15, 'p') + ",", {std::string(15, 'p'), "q"}},
      {"q," + std::string(16, 'p') + ",,", {"", std::string(16, 'p'), "q"}},
      {"q," + std::string(17, 'p'), {std::string(17, 'p'), "q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(names_of(parse_attribute_list(c.text)), c.names);
  }
}

TEST(ParseAttributeList, FindsEveryCommaAroundTheWordsOfTheScan) {
  // The scan reads eight bytes at a time up to 64 bytes from a field's
  // start, then searches: fields of every length up to past that, starting
  // at every offset in a word, ending at a comma or at the end of the text,
  // filled with bytes next to a comma's bits (',' is 0x2c).
  const std::string filler = std::string("+-\xac\x0c\xff\x00.\x2d", 8);
  for (std::size_t lead = 0; lead <= 9; ++lead) {
    for (std::size_t length = 0; length <= 72; ++length) {
      for (const std::string_view ending : {"", ",", ",z"}) {
        std::string first, second;
        for (std::size_t i = 0; i < lead; ++i) first += filler[(i + 3) % filler.size()];
        for (std::size_t i = 0; i < length; ++i) second += filler[i % filler.size()];
        std::string text = first;
        text += ',';
        text += second;
        text += ending;
        std::vector<std::string> expected = {first, second};
        if (ending == ",z") expected.push_back("z");
        if (ending.empty() && second.empty()) expected.pop_back();  // a final comma
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        SCOPED_TRACE(testing::Message() << "lead " << lead << ", length " << length << ", ending \""
                                        << ending << "\"");
        EXPECT_TRUE(names_of(parse_attribute_list(text)) == expected);
      }
    }
  }
}

TEST(ParseAttributeList, LongListsWithRepeatsGiveEachNameOnceInOrder) {
  // Enough fields for the parser to insert them in several sorted batches.
  std::string text;
  std::set<std::string> expected;
  for (unsigned i = 0; i < 50000; ++i) {
    const std::string name = std::to_string((i * 7919u) % 20011u);
    text += name + ",";
    expected.insert(name);
  }
  EXPECT_EQ(names_of(parse_attribute_list(text)),
            std::vector<std::string>(expected.begin(), expected.end()));
}

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Written out rather than as "x" + std::to_string(n), which GCC 12 warns
// about wrongly once inlined.
std::string numbered(char prefix, int number) {
  std::string name(1, prefix);
  name += std::to_string(number);
  return name;
}

std::string joined(const std::vector<std::string>& fields) {
  std::string text;
  for (const std::string& field : fields) text += field + ",";
  return text;
}

TEST(ParseAttributeList, ListsAroundTheShortListLimitKeepEveryName) {
  // Short lists stay on the stack up to 64 fields, less repeats of the field
  // before; the field that overflows it goes on in the long path.
  for (int count : {63, 64, 65, 66, 130}) {
    SCOPED_TRACE(count);
    std::vector<std::string> fields;
    for (int i = count; i > 0; --i) fields.push_back(numbered('n', i));
    EXPECT_EQ(names_of(parse_attribute_list(joined(fields))), sorted_unique(fields));
    // Repeats of the field before do not count; other repeats do.
    std::vector<std::string> repeated;
    for (const std::string& field : fields) {
      repeated.push_back(field);
      repeated.push_back(field);
      repeated.push_back(fields[0]);
    }
    EXPECT_EQ(names_of(parse_attribute_list(joined(repeated))), sorted_unique(fields));
  }
}

// A line of n fields: `distinct` names, numbered downwards so that each
// batch lands before the names merged so far, cycled until there are n.
std::string line_of(std::size_t fields, std::size_t distinct) {
  std::string text;
  for (std::size_t i = 0; i < fields; ++i) text += numbered('n', distinct - i % distinct) + ",";
  return text;
}

// The batches grow with the set and with the text read, so their merges
// read each field a few times in all; a batch of a fixed size, or of the
// smallest of those sizes, makes them read the set once per batch.
TEST(ParseAttributeList, MergesOfALongLineStayLinear) {
  const struct {
    std::size_t fields;
    std::size_t distinct;
  } lines[] = {
      {4095, 4095}, {4097, 4097},   {8193, 8193}, {60000, 60000},  // around the batch size
      {60000, 500}, {60000, 30000},                                // fields that repeat
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(std::to_string(line.fields) + " fields, " + std::to_string(line.distinct));
    ListParseWork work;
    EXPECT_EQ(parse_attribute_list(line_of(line.fields, line.distinct), work).size(),
              line.distinct);
    EXPECT_LE(static_cast<double>(work.merged_names), 4.0 * static_cast<double>(line.fields));
  }
}

TEST(ParseAttributeList, LaterBatchesMergeIntoTheNamesOfEarlierOnes) {
  // Fields go into the set in sorted batches of at least 4096, or of as
  // many fields as the text read so far has bytes for 24 per field. Each
  // layout makes a later batch hold names before, between, after and equal
  // to the names already merged, around the batch size; long names make one
  // batch of the whole line, and long names followed by short ones are held
  // in one batch until the short ones catch up with the bytes.
  struct Layout {
    const char* what;
    std::string (*name)(int i, int count);
  };
  const Layout layouts[] = {
      {"descending", [](int i, int count) { return numbered('d', 1000000 - count + i); }},
      {"ascending", [](int i, int) { return numbered('a', 1000000 + i); }},
      {"interleaved", [](int i, int) { return numbered('i', i % 2 == 0 ? i : 100000 - i); }},
      {"repeating the first batch", [](int i, int) { return numbered('r', (i * 7919) % 4099); }},
      {"a few new names in each batch",
       [](int i, int) { return numbered('f', i % 4096 == 17 ? 5000 + i : i % 3000); }},
      {"long names", [](int i, int) { return std::string(40, 'l') + numbered('-', 7 * i % 9001); }},
      {"long names, then short ones",
       [](int i, int count) {
         return i >= count - count / 4 ? std::string(60, 'm') + numbered('-', i) : numbered('s', i);
       }},
  };
  for (const Layout& layout : layouts) {
    for (int count : {4095, 4096, 4097, 8192, 8193, 12289, 40000}) {
      SCOPED_TRACE(std::string(layout.what) + ", " + std::to_string(count) + " fields");
      std::vector<std::string> fields;
      for (int i = 0; i < count; ++i) fields.push_back(layout.name(count - 1 - i, count));
      const AttributeSet set = parse_attribute_list(joined(fields));
      const std::vector<std::string> expected = sorted_unique(fields);
      ASSERT_EQ(names_of(set), expected);
      EXPECT_EQ(set, set_of(expected));
    }
  }
}

// The sort against std::string's order, with std::unique for the repeats:
// on one thread, and split to a second thread at the first partitioned
// range, or at the first of at least 64 names.
void expect_sorted_unique(const std::vector<std::string>& names) {
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  for (const std::size_t split_size : {kSortSplitSize, std::size_t{2}, std::size_t{64}}) {
    SCOPED_TRACE(split_size);
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::uint64_t> keys;
    views.resize(sort_unique_names(views, keys, split_size));
    EXPECT_TRUE(std::vector<std::string>(views.begin(), views.end()) == expected);
  }
}

TEST(SortUniqueNames, MatchesByteOrderOnTrickyNames) {
  using namespace std::string_literals;
  const std::string prefix(40, 'p');  // longer than several key steps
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
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    std::string name = i % 2 == 0 ? "shared-prefix-of-names-" : "";
    state = state * 1664525u + 1013904223u;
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

TEST(SortUniqueNames, AroundTheSizeThatSplitsTheWork) {
  // Distinct and repeated names, scrambled, on both sides of the size from
  // which a second thread takes part.
  for (const std::size_t count : {kSortSplitSize - 1, kSortSplitSize, kSortSplitSize + 1}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
      std::string name = "name-";
      name += std::to_string(i * 0x9E3779B97F4A7C15u % (count / 2 + 1));
      names.push_back(std::move(name));
    }
    expect_sorted_unique(names);
  }
}

TEST(SortUniqueNames, ManyNamesAfterALongSharedPrefix) {
  // Whole key steps that every name shares, then a few bytes that differ,
  // with repeats and a name that ends where the prefix does.
  const std::string prefix = "a-prefix-that-all-the-names-share-";
  std::vector<std::string> names = {prefix};
  for (unsigned i = 0; i < 3000; ++i) names.push_back(prefix + std::to_string((i * 7919u) % 2000u));
  expect_sorted_unique(names);
}

TEST(SortUniqueNames, PrefixesSharedPartWayThroughAKeyStep) {
  // More names than the insertion sort takes, sharing 1 to 15 bytes: the
  // sort moves its keys past the shared bytes, but never past the end of a
  // name, so some names end inside the shared part or hold NUL bytes where
  // the others end.
  using namespace std::string_literals;
  const std::string start = "shared-prefix-";
  for (std::size_t shared = 1; shared <= start.size() + 1; ++shared) {
    SCOPED_TRACE(shared);
    const std::string prefix = (start + "x").substr(0, shared);
    std::vector<std::string> names;
    for (unsigned i = 0; i < 40; ++i) {
      names.push_back(prefix + std::to_string((i * 7u) % 23u));
      names.push_back(prefix + std::string(i % 3, '\0'));
    }
    for (std::size_t cut = 0; cut <= shared; ++cut) names.push_back(prefix.substr(0, cut));
    expect_sorted_unique(names);
    // A name that ends where all the others go on with NUL bytes, which its
    // key pads with.
    std::vector<std::string> padded = {prefix};
    for (unsigned i = 0; i < 40; ++i) padded.push_back(prefix + "\0\0"s + std::to_string(i % 29));
    expect_sorted_unique(padded);
  }
}

TEST(SortUniqueNames, EqualLongNamesTakeNoStack) {
  // Thousands of key steps for the same two names.
  const std::string name(1 << 20, 'x');
  expect_sorted_unique({name, name, name + "y", name});
}

TEST(AttributeSet, NamesAreInUnsignedByteOrder) {
  const AttributeSet set = {"ab", "a", "", "B", "\xF5x", "~", "\x80"};
  EXPECT_EQ(names_of(set), (std::vector<std::string>{"", "B", "a", "ab", "~", "\x80", "\xF5x"}));
}

TEST(AttributeSet, InsertKeepsEachNameOnce) {
  AttributeSet set;
  EXPECT_TRUE(set.insert("a"));
  EXPECT_FALSE(set.insert("a"));
  EXPECT_TRUE(set.insert(""));
  EXPECT_FALSE(set.insert(std::string("")));
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(""));
  EXPECT_FALSE(set.contains("a "));
}

TEST(AttributeSet, InsertsInAnyOrderMatchAnOrderedSet) {
  // Names of 0 to 40 bytes, so that inserts grow the names and the bytes
  // past their room in turn, land at the front, the back and between.
  std::uint32_t state = 99;
  for (int count : {1, 2, 3, 4, 5, 8, 9, 17, 100, 1000}) {
    SCOPED_TRACE(count);
    AttributeSet set;
    std::set<std::string> expected;
    for (int i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      const std::string name((state >> 24) % 41, static_cast<char>('a' + (state >> 8) % 3));
      const std::string numbered = name + std::to_string((state >> 12) % 500);
      EXPECT_EQ(set.insert(numbered), expected.insert(numbered).second);
      EXPECT_EQ(set.insert(name), expected.insert(name).second);
    }
    ASSERT_EQ(names_of(set), std::vector<std::string>(expected.begin(), expected.end()));
    for (const std::string& name : expected) EXPECT_TRUE(set.contains(name)) << name;
    EXPECT_FALSE(set.contains("b?"));
    EXPECT_FALSE(set.contains(*expected.rbegin() + "z"));
    // A copy holds no spare room and compares equal.
    const AttributeSet copy = set;
    EXPECT_EQ(copy, set);
    EXPECT_EQ(names_of(copy), names_of(set));
  }
}

TEST(AttributeSet, CopiesAreDeep) {
  AttributeSet a = {"x", "y"};
  AttributeSet b = a;
  b.insert("z");
  EXPECT_EQ(a, AttributeSet({"x", "y"}));
  a = b;
  EXPECT_EQ(a, b);
  const AttributeSet& alias = a;
  a = alias;
  EXPECT_EQ(a, AttributeSet({"x", "y", "z"}));
  AttributeSet moved = std::move(b);
  EXPECT_EQ(moved, a);
  a = AttributeSet();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.begin(), a.end());
}

TEST(SetOperations, MatchTheStandardAlgorithmsOnManyPairs) {
  std::uint32_t state = 5;
  const auto random_set = [&](int count) {
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      names.insert(std::string((state >> 28) % 3, 'x') + std::to_string((state >> 8) % 64));
    }
    return names;
  };
  for (int round = 0; round < 300; ++round) {
    const std::set<std::string> x = random_set(round % 40);
    const std::set<std::string> y = random_set((round / 7) % 50);
    const AttributeSet a = set_of(x);
    const AttributeSet b = set_of(y);
    std::vector<std::string> united;
    std::vector<std::string> common;
    std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(united));
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(common));
    EXPECT_EQ(names_of(attribute_union(a, b)), united);
    EXPECT_EQ(names_of(attribute_intersection(a, b)), common);
    EXPECT_EQ(is_subset(a, b), std::includes(y.begin(), y.end(), x.begin(), x.end()));
    EXPECT_EQ(is_equal(a, b), x == y);
    EXPECT_EQ(a < b, x < y);
  }
}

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
  EXPECT_EQ(*decomposition.begin(), AttributeSet({"a"}));
}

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

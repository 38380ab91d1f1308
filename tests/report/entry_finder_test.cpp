#include "report/entry_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "attributes/parse_attribute_list.h"
#include "format/dependency_line.h"

namespace fdpreserve {
namespace {

const analysis::RunSeed kSeed{0x1234, 0x5678};

template <typename Element>
std::uint64_t same_hash(const Element&, const analysis::RunSeed&) {
  return 42;
}
std::uint64_t hash_of_size(const AttributeSet& set, const analysis::RunSeed&) { return set.size(); }

// Every entry of `container` is found at its position under each hash.
template <typename Element, typename Container>
void expect_every_entry_found(const Container& container,
                              std::initializer_list<typename EntryFinder<Element>::Hash> hashes) {
  std::vector<const Element*> entries;
  for (const Element& entry : container) entries.push_back(&entry);
  for (const auto hash : hashes) {
    const EntryFinder<Element> finder(entries, hash, kSeed);
    for (std::size_t position = 0; position < entries.size(); ++position) {
      SCOPED_TRACE(::testing::Message() << *entries[position]);
      const Element copy = *entries[position];
      EXPECT_EQ(finder.find(hash(copy, kSeed), [&] { return copy; }), position);
    }
  }
}

// Every entry is found at its position, whether its hash is its own (the
// keyed hash), shared by some entries (by size) or by all of them.
TEST(EntryFinder, FindsEveryEntryWhetherItsHashIsItsOwnOrShared) {
  Decomposition decomposition;
  for (const char* list : {"A", "A,B", "", "AB", "B,C", "A,B,C", "C", ",A", "B"})
    decomposition.insert(parse_attribute_list(list));
  expect_every_entry_found<AttributeSet>(decomposition,
                                         {entry_hash, hash_of_size, same_hash<AttributeSet>});

  DependencyTable table;
  for (const char* line : {"A->B", "A->", "->A", "A,B->C", "A->B,C", "B->A"})
    table.insert(parse_dependency(*cut_dependency_line(line)));
  expect_every_entry_found<Dependency>(table, {entry_hash, same_hash<Dependency>});
}

TEST(EntryFinder, KeyedHashesTellSidesAndNamesApart) {
  const auto set = [](const char* list) { return entry_hash(parse_attribute_list(list), kSeed); };
  const auto dependency = [](const char* left, const char* right) {
    return entry_hash(Dependency{parse_attribute_list(left), parse_attribute_list(right)}, kSeed);
  };
  EXPECT_NE(set("A,B"), set("AB"));
  EXPECT_NE(set(""), set(","));  // no names, and the empty name
  EXPECT_NE(dependency("A", ""), dependency("", "A"));
  EXPECT_NE(dependency("A,B", "C"), dependency("A", "B,C"));
  EXPECT_EQ(set("B,A,B"), set("A,B"));
}

}  // namespace
}  // namespace fdpreserve

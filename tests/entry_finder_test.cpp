/*
 * Checks that a lookup by hash and value returns an entry's position in the pointer list the
 * finder was built from. Sets and dependencies are parsed into their containers, pointers to them
 * are collected in iteration order, and a finder is built over those pointers for each hash
 * function. Each entry is then looked up through a copy. A second test checks the keyed hash
 * alone, on inputs that are easy to confuse.
 */
#include "driver/entry_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/parse_attribute_list.h"

namespace fdpreserve {
namespace {

const analysis::RunSeed kSeed{0x1234, 0x5678};

// With one hash for all entries, only a comparison of values can pick the right position.
template <typename Element>
std::uint64_t same_hash(const Element&, const analysis::RunSeed&) {
  return 42;
}
// Gives partial collisions: "A", "AB", "C" and "B" all hash to 1, while "A,B", "B,C" and ",A" hash
// to 2.
std::uint64_t hash_of_size(const AttributeSet& set, const analysis::RunSeed&) { return set.size(); }

// The pointers refer into the container, so it must outlive them and keep its elements in place.
template <typename Element, typename Container>
std::vector<const Element*> pointers(const Container& container) {
  std::vector<const Element*> entries;
  for (const Element& entry : container) entries.push_back(&entry);
  return entries;
}

// Every entry is found at its position, whether its hash is its own (the
// keyed hash), shared by some entries (by size) or by all of them.
TEST(EntryFinder, FindsEveryEntryWhetherItsHashIsItsOwnOrShared) {
  Decomposition decomposition;
  for (const char* list : {"A", "A,B", "", "AB", "B,C", "A,B,C", "C", ",A", "B"})
    decomposition.insert(parse_attribute_list(list));
  const auto schemes = pointers<AttributeSet>(decomposition);
  for (const EntryFinder<AttributeSet>::Hash hash :
       {EntryFinder<AttributeSet>::Hash(entry_hash), EntryFinder<AttributeSet>::Hash(hash_of_size),
        EntryFinder<AttributeSet>::Hash(same_hash<AttributeSet>)}) {
    const EntryFinder<AttributeSet> finder(schemes, hash, kSeed);
    for (std::size_t position = 0; position < schemes.size(); ++position) {
      SCOPED_TRACE(::testing::Message() << *schemes[position]);
      // The copy is equal but lies at another address, so comparing pointers would not find it.
      const AttributeSet copy = *schemes[position];
      EXPECT_EQ(finder.find(hash(copy, kSeed), [&] { return copy; }), position);
    }
  }

  DependencyTable table;
  for (const char* line : {"A->B", "A->", "->A", "A,B->C", "A->B,C", "B->A"}) {
    const std::string text(line);
    const std::size_t arrow = text.find("->");
    // For "A->" the arrow is at 1, and substr(3) starts at the end of the string, giving an empty
    // right side.
    table.insert(Dependency{parse_attribute_list(text.substr(0, arrow)),
                            parse_attribute_list(text.substr(arrow + 2))});
  }
  const auto dependencies = pointers<Dependency>(table);
  for (const EntryFinder<Dependency>::Hash hash :
       {EntryFinder<Dependency>::Hash(entry_hash),
        EntryFinder<Dependency>::Hash(same_hash<Dependency>)}) {
    const EntryFinder<Dependency> finder(dependencies, hash, kSeed);
    for (std::size_t position = 0; position < dependencies.size(); ++position) {
      SCOPED_TRACE(::testing::Message() << *dependencies[position]);
      const Dependency copy = *dependencies[position];
      EXPECT_EQ(finder.find(hash(copy, kSeed), [&] { return copy; }), position);
    }
  }
}

TEST(EntryFinder, KeyedHashesTellSidesAndNamesApart) {
  const auto set = [](const char* list) { return entry_hash(parse_attribute_list(list), kSeed); };
  const auto dependency = [](const char* left, const char* right) {
    return entry_hash(Dependency{parse_attribute_list(left), parse_attribute_list(right)}, kSeed);
  };
  EXPECT_NE(set("A,B"), set("AB"));
  EXPECT_NE(set(""), set(","));  // no names, and the empty name
  EXPECT_NE(dependency("A", ""), dependency("", "A"));
  // Both hold A, B, C in the same order; only the boundary between the sides differs.
  EXPECT_NE(dependency("A,B", "C"), dependency("A", "B,C"));
  EXPECT_EQ(set("B,A,B"), set("A,B"));
}

}  // namespace
}  // namespace fdpreserve

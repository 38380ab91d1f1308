// The lookup tables behind the input check, across their growth: they start at
// 64 slots and double at half load, so a few thousand names cross it often.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "run/input_check.h"

namespace fdpreserve::internal {
namespace {

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "x" + std::to_string(i).
std::string name(std::string_view prefix, int i, std::string_view suffix = {}) {
  std::string result(prefix);
  result += std::to_string(i);
  result += suffix;
  return result;
}

TEST(NameHashes, HoldsEveryInsertedNameAcrossGrowth) {
  NameHashes hashes;
  for (int i = 0; i < 5000; ++i) {
    hashes.insert(name("n", i));
    ASSERT_TRUE(hashes.contains("n0"));
    ASSERT_TRUE(hashes.contains(name("n", i)));
    ASSERT_FALSE(hashes.contains(name("m", i)));
  }
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(hashes.contains(name("n", i)));
  EXPECT_FALSE(hashes.contains(""));
}

TEST(DecoratedNames, KeepsTheFirstFormOfEachNameAcrossGrowth) {
  DecoratedNames names;
  EXPECT_EQ(names.find("a"), "");
  for (int i = 0; i < 5000; ++i) {
    names.insert(name("a", i), name(" a", i));
    names.insert(name("a", i), name("a", i, "\t"));  // a later form is not kept
  }
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(names.find(name("a", i)), name(" a", i));
  }
  EXPECT_EQ(names.find("a5000"), "");
  EXPECT_EQ(names.find(" a1"), "");
}

}  // namespace
}  // namespace fdpreserve::internal

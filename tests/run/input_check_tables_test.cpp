// The lookup tables behind the input check, across their growth: they start at
// 64 slots and double at half load, so a few thousand names cross it often.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "run/input_check.h"
#include "support/run_seed.h"

namespace fdpreserve::internal {
namespace {

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "x" + std::to_string(i).
std::string name(std::string_view prefix, int i, std::string_view suffix = {}) {
  std::string result(prefix);
  result += std::to_string(i);
  result += suffix;
  return result;
}

// Each table at full hashes and at hashes narrowed to 6 bits, where
// thousands of names share each hash and only the names tell them apart.
class TablesAtHashWidth : public testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { analysis::narrow_table_hashes(GetParam()); }
  void TearDown() override { analysis::narrow_table_hashes(64); }
};

INSTANTIATE_TEST_SUITE_P(Widths, TablesAtHashWidth, testing::Values(64u, 6u));

TEST_P(TablesAtHashWidth, SchemeNamesHoldEveryIndexedNameAcrossGrowth) {
  SchemeNames names;
  EXPECT_FALSE(names.contains(""));
  std::vector<AttributeSet> schemes;  // the table views their names
  for (int i = 0; i < 3000; ++i) {
    schemes.push_back(AttributeSet{name("n", i)});
    names.index(schemes.back());
    ASSERT_TRUE(names.contains("n0"));
    ASSERT_TRUE(names.contains(name("n", i)));
    ASSERT_FALSE(names.contains(name("m", i)));
  }
  for (int i = 0; i < 3000; ++i) EXPECT_TRUE(names.contains(name("n", i)));
  EXPECT_FALSE(names.contains(""));
}

// A borrowed table's names after the first `count` are the dependencies',
// which no sub-scheme holds.
TEST_P(TablesAtHashWidth, BorrowedSchemeNamesAreTheTablesFirstNames) {
  analysis::NameIds table(analysis::draw_run_seed());
  for (int i = 0; i < 2000; ++i) table.intern(name("s", i));
  SchemeNames names;
  names.borrow(table);
  for (int i = 0; i < 2000; ++i) table.intern(name("d", i));
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(names.contains(name("s", i)));
    ASSERT_FALSE(names.contains(name("d", i)));
  }
}

TEST_P(TablesAtHashWidth, DecoratedNamesKeepTheFirstFormOfEachNameAcrossGrowth) {
  DecoratedNames names;
  EXPECT_EQ(names.find("a"), "");
  for (int i = 0; i < 3000; ++i) {
    names.insert(name("a", i), name(" a", i));
    names.insert(name("a", i), name("a", i, "\t"));  // a later form is not kept
  }
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(names.find(name("a", i)), name(" a", i));
  }
  EXPECT_EQ(names.find("a3000"), "");
  EXPECT_EQ(names.find(" a1"), "");
}

}  // namespace
}  // namespace fdpreserve::internal

// The engine's build steps, each a function from rows to a value: the kinds
// of the names, the units over classes, and the groups.
#include <gtest/gtest.h>

#include <vector>

#include "engine/groups.h"
#include "engine/name_kinds.h"
#include "engine/unit_classes.h"
#include "support/id_rows.h"
#include "testing/id_lists.h"

namespace fdpreserve::analysis {
namespace {

using testing_support::lists_of;
using testing_support::rows_of;

// Names A=0, B=1, C=2, D=3; units {} -> A, A -> B, C -> D; sub-schemes
// {A, C} and {D}. K0 = {A, B}: A is free, B is in no sub-scheme, so it is
// derivable but in K0; A, on a right side but free, is not derivable.
TEST(NameKinds, FreeAndDerivableNames) {
  const Rows left = rows_of({{}, {0}, {2}});
  const Rows right = rows_of({{0}, {1}, {3}});
  const Rows schemes = rows_of({{0, 2}, {3}});
  const NameKinds kinds = name_kinds(left, right, left.inverted(4), schemes, schemes.inverted(4));
  EXPECT_EQ(kinds.in_k0, (std::vector<char>{1, 1, 0, 0}));
  EXPECT_EQ(kinds.free, (std::vector<char>{1, 0, 0, 0}));
  EXPECT_EQ(kinds.derivable, (std::vector<char>{0, 1, 0, 1}));
  EXPECT_EQ(kinds.left_uses, (std::vector<Id>{1, 0, 1, 0}));
  EXPECT_EQ(kinds.scheme_derivable, (std::vector<Id>{0, 1}));
}

// A ring A -> B -> C -> A is one class, whose units gain nothing and are
// left out; {A, D} -> E watches its rarest class, D's, first.
TEST(UnitClasses, RingIsOneClassAndLeftSidesWatchTheirRarestClass) {
  const Rows left = rows_of({{0}, {1}, {2}, {0, 3}});
  const Rows right = rows_of({{1}, {2}, {0}, {4}});
  const UnitClasses classes = unit_classes(left, right, std::vector<char>(5, 0));
  const auto& of = classes.class_of;
  EXPECT_EQ(classes.count, 3u);
  EXPECT_EQ(of[0], of[1]);
  EXPECT_EQ(of[1], of[2]);
  EXPECT_NE(of[3], of[0]);
  EXPECT_NE(of[4], of[3]);
  EXPECT_EQ(lists_of(classes.left), (std::vector<std::vector<Id>>{{}, {}, {}, {of[3], of[0]}}));
  EXPECT_EQ(lists_of(classes.right), (std::vector<std::vector<Id>>{{}, {}, {}, {of[4]}}));
  EXPECT_EQ(lists_of(classes.units_watching)[of[3]], (std::vector<Id>{3}));
  EXPECT_TRUE(classes.units_watching[of[0]].empty());
}

// A ring of links {A0, C0} -> {A1, C1} -> {A2, C2} -> {A0, C0} (names 0..5)
// is one group; A0 -> Y (name 6) lies outside it and watches it. With no
// budget, no group is found.
TEST(Groups, RingOfMultiNameLinksIsOneGroup) {
  const Rows left = rows_of({{0, 1}, {2, 3}, {4, 5}, {0}});
  const Rows right = rows_of({{2, 3}, {4, 5}, {0, 1}, {6}});
  const UnitClasses classes = unit_classes(left, right, std::vector<char>(7, 0));
  const Groups groups = find_groups(classes, 8);
  EXPECT_EQ(groups.count, 1u);
  EXPECT_EQ(groups.group_of_unit, (std::vector<Id>{0, 0, 0, kNoId}));
  for (Id name = 0; name < 6; ++name) EXPECT_EQ(groups.owner[classes.class_of[name]], 0u);
  EXPECT_EQ(groups.owner[classes.class_of[6]], kNoId);
  EXPECT_EQ(lists_of(groups.units_watching), (std::vector<std::vector<Id>>{{3}}));
  EXPECT_TRUE(groups.extras[0].empty());

  const Groups none = find_groups(classes, 0);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.group_of_unit, (std::vector<Id>(4, kNoId)));
}

// Split links {Ai, Ci} -> {Ai+1, Ei} and {Ai, Ci, Ei} -> Ci+1 around a ring
// of three (A = 0..2, C = 3..5, E = 6..8): no unit alone implies the next
// link, which needs what the two units of a link gain together; the
// closure of one left side over the units does, and the six units are
// one group. With a budget too small to reach the next link, none is.
TEST(Groups, LinksSplitInTwoUnitsAreOneGroup) {
  std::vector<std::vector<Id>> left_lists, right_lists;
  for (Id i = 0; i < 3; ++i) {
    const Id next = (i + 1) % 3;
    left_lists.push_back({i, 3 + i});
    right_lists.push_back({next, 6 + i});
    left_lists.push_back({i, 3 + i, 6 + i});
    right_lists.push_back({3 + next});
  }
  const Rows left = rows_of(left_lists);
  const Rows right = rows_of(right_lists);
  const UnitClasses classes = unit_classes(left, right, std::vector<char>(9, 0));
  const Groups groups = find_groups(classes, 8);
  EXPECT_EQ(groups.count, 1u);
  EXPECT_EQ(groups.group_of_unit, (std::vector<Id>(6, 0)));
  EXPECT_EQ(find_groups(classes, 1).count, 0u);
}

// The units A -> {B, P} and B -> {A, Q} (A = 0, B = 1, P = 2, Q = 3): A and
// B are one class, so both units have the same left classes and fire
// together. They are a group without a test, and the closures watch one
// of them.
TEST(Groups, UnitsWithTheSameLeftClassesAreOneGroup) {
  const Rows left = rows_of({{0}, {1}});
  const Rows right = rows_of({{1, 2}, {0, 3}});
  const UnitClasses classes = unit_classes(left, right, std::vector<char>(4, 0));
  const Groups groups = find_groups(classes, 8);
  EXPECT_EQ(groups.count, 1u);
  EXPECT_EQ(groups.group_of_unit, (std::vector<Id>{0, 0}));
  const Id ab = classes.class_of[0];
  EXPECT_EQ(groups.class_watchers[ab].size(), 1u);
  EXPECT_EQ(no_groups(classes).class_watchers[ab].size(), 2u);
}

}  // namespace
}  // namespace fdpreserve::analysis

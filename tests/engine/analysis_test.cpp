/*
 * Checks attribute closure and the overall preservation verdict on small hand-written schemas.
 * Dependencies and sub-schemes are written as text and turned into tables and decompositions by
 * the test helpers, so each expectation can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/parse_attribute_list.h"
#include "engine/preservation.h"
#include "testing/instance_text.h"

namespace fdpreserve {
namespace {

using testing_support::decomposition_of;
using testing_support::table_of;

TEST(AttributeClosure, FollowsDependenciesTransitively) {
  // From {A}, C->D can apply only after A->B and B->C have added C, so a single step is not
  // enough.
  const DependencyTable table = table_of({"C->D", "A->B", "B->C", "X,Y->Z"});
  EXPECT_EQ(attribute_closure(table, {"A"}), AttributeSet({"A", "B", "C", "D"}));
  // X alone is only part of the left side X,Y, so Z must stay out.
  EXPECT_EQ(attribute_closure(table, {"X"}), AttributeSet({"X"}));
  EXPECT_EQ(attribute_closure(table, {"X", "Y"}), AttributeSet({"X", "Y", "Z"}));
}

TEST(AttributeClosure, EmptyLeftSideAppliesToEverySet) {
  const DependencyTable table = table_of({"->A", "A->B"});
  EXPECT_EQ(attribute_closure(table, {}), AttributeSet({"A", "B"}));
}

TEST(AttributeClosure, WithoutDependenciesIsACopy) {
  EXPECT_EQ(attribute_closure({}, {"A", ""}), AttributeSet({"A", ""}));
  EXPECT_TRUE(attribute_closure({}, {}).empty());
}

TEST(PreservesDependencies, Cases) {
  struct Case {
    const char* what;
    std::vector<std::string> decomposition;
    std::vector<std::string> dependencies;
    bool preserved;
  };
  // In the ring A->B, B->C, C->A, no sub-scheme holds both C and A, yet C gives B inside {B,C} and
  // B then gives A inside {A,B}. With {A,C} and {B,C}, A,B->C is lost: neither A nor B alone
  // determines C.
  const Case cases[] = {
      {"no dependencies, no sub-schemes", {}, {}, true},
      {"no dependencies", {"A", "B"}, {}, true},
      {"empty decomposition, dependency not trivial", {}, {"A->B"}, false},
      {"empty decomposition, trivial dependency", {}, {"A,B->A"}, true},
      {"empty right side", {"B"}, {"A->"}, true},
      {"empty left side inside a sub-scheme", {"A"}, {"->A"}, true},
      {"empty left side outside every sub-scheme", {"B"}, {"->A"}, false},
      {"dependency inside one sub-scheme", {"A,B,C", "D"}, {"A,B->C"}, true},
      {"preserved through two sub-schemes", {"A,B", "B,C"}, {"A->B", "B->C", "C->A"}, true},
      {"lost across sub-schemes", {"A,C", "B,C"}, {"A,B->C", "C->B"}, false},
      {"shared left side, one right side lost", {"A,B", "C"}, {"A->B", "A->C"}, false},
      {"skip dependency derived through a chain", {"A,B", "B,C"}, {"A->B", "B->C", "A->C"}, true},
      {"the empty name is an attribute", {",A", "A,B"}, {",->A", "A->B"}, true},
      {"the empty name lost", {"A", "B"}, {"A->,"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One verdict covers the whole table, so a single lost dependency makes it false even when the
    // others hold.
    EXPECT_EQ(preserves_dependencies(decomposition_of(c.decomposition), table_of(c.dependencies)),
              c.preserved);
  }
}

}  // namespace
}  // namespace fdpreserve

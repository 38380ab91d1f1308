// The fast engine against the literal pass-by-pass test, on thousands of
// small random cases and on small members of the benchmark families.
#include <gtest/gtest.h>

#include <string>

#include "analysis/preservation.h"
#include "generators/schema_generators.h"
#include "support/literal_preservation.h"
#include "support/random_instances.h"

namespace fdpreserve {
namespace {

TEST(EngineDifferentialTest, AgreesWithLiteralTestOnRandomCases) {
  // The seed is fixed and every draw comes from this one generator, so adding, removing or
  // reordering a draw in the loop changes the instances of later rounds.
  reference::RandomInstances random(20261220);
  int preserved = 0;
  int lost = 0;
  for (int round = 0; round < 20000; ++round) {
    const reference::RandomInstance instance = random.instance(random.uniform(1, 8));
    SCOPED_TRACE(reference::describe(instance));
    const bool expected = reference::preserves_dependencies(instance.decomposition, instance.table);
    // An ASSERT ends the test at the first mismatch, with the traces naming the instance that
    // caused it.
    ASSERT_EQ(preserves_dependencies(instance.decomposition, instance.table), expected);
    (expected ? preserved : lost) += 1;

    // The start set is drawn apart from the table's left sides, so closures are also compared
    // where no verdict depends on them.
    const AttributeSet start = random.set(8, 0.3);
    SCOPED_TRACE(::testing::Message() << "closure of " << start);
    ASSERT_EQ(attribute_closure(instance.table, start),
              reference::attribute_closure(instance.table, start));
  }
  // Both verdicts must be exercised, or the comparison proves little.
  EXPECT_GT(preserved, 3000);
  // Each bound is 15% of the 20000 rounds.
  EXPECT_GT(lost, 3000);
}

TEST(EngineDifferentialTest, AgreesWithLiteralTestOnSmallFamilyMembers) {
  using Generator = bench::Instance (*)(std::size_t);
  // Lambdas without captures convert to this plain function pointer, which lets generators that
  // take a second argument share the one-argument signature.
  const std::pair<const char*, Generator> families[] = {
      {"ring", bench::ring},
      {"broken ring", bench::broken_ring},
      {"skip chain", bench::skip_chain},
      {"random schema",
       [](std::size_t n) { return bench::random_schema(n, static_cast<unsigned>(n)); }},
      {"wide schemes", [](std::size_t n) { return bench::wide_schemes(n, 6); }},
  };
  for (const auto& [family, generate] : families) {
    for (std::size_t n = 3; n <= 14; ++n) {
      SCOPED_TRACE(::testing::Message() << family << " of size " << n);
      const bench::Instance instance = generate(n);
      const Decomposition decomposition = instance.decomposition();
      const DependencyTable table = instance.table();
      // The generator states its own verdict, so checking both tests against it shows which one is
      // wrong; EXPECT lets both report and the remaining sizes run.
      EXPECT_EQ(reference::preserves_dependencies(decomposition, table), instance.preserved);
      EXPECT_EQ(preserves_dependencies(decomposition, table), instance.preserved);
    }
  }
}

}  // namespace
}  // namespace fdpreserve

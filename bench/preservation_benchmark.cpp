// The preservation engine against the literal reference on every family,
// on containers built before the clock starts.
#include <benchmark/benchmark.h>

#include "engine/preservation.h"
#include "families.h"
#include "testing/literal_preservation.h"

namespace fdpreserve::bench {
namespace {

using Test = bool (*)(const Decomposition&, const DependencyTable&);

// Builds the instance, the decomposition and the table once, ahead of the loop, so the timed part
// holds only the call to `test` and the check of its answer.
void measure(benchmark::State& state, Generator generate, Test test) {
  const Instance instance = generate(static_cast<std::size_t>(state.range(0)));
  const Decomposition decomposition = instance.decomposition();
  const DependencyTable table = instance.table();
  for (auto _ : state) {
    const bool preserved = test(decomposition, table);
    // The generator states the expected verdict with each instance, so a wrong answer is reported
    // as an error instead of passing for a fast time.
    if (preserved != instance.preserved) state.SkipWithError("wrong verdict");
    benchmark::DoNotOptimize(preserved);
  }
  // The size argument is only the family's parameter; these counters show how large the instance
  // really came out.
  state.counters["attributes"] = static_cast<double>(instance.attribute_count());
  state.counters["dependencies"] = static_cast<double>(table.size());
}

void BM_Engine(benchmark::State& state, Generator generate) {
  // Unqualified, the name resolves to the engine in the enclosing fdpreserve namespace; the
  // literal one needs its reference:: prefix.
  measure(state, generate, preserves_dependencies);
}

void BM_Reference(benchmark::State& state, Generator generate) {
  measure(state, generate, reference::preserves_dependencies);
}

void engine_sizes(benchmark::internal::Benchmark* b) {
  // Size 40 is also the largest in reference_sizes, which gives families using both lists one
  // point of direct comparison.
  for (int n : {40, 1000, 12500, 25000, 50000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

void reference_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10, 20, 40}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

// The wide family needs two windows of 200 names before it has a
// cross-window dependency at all.
void wide_reference_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {300, 400}) b->Arg(n);
  // One fixed iteration stops the library from repeating the test to fill its minimum time, so
  // each figure is a single run.
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

// The second argument is the label in the report, as in BM_Engine/ring/1000, and the third is the
// generator handed to the function.
BENCHMARK_CAPTURE(BM_Engine, ring, ring)->Apply(engine_sizes);
BENCHMARK_CAPTURE(BM_Reference, ring, ring)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Engine, broken_ring, broken_ring)->Apply(engine_sizes);
BENCHMARK_CAPTURE(BM_Reference, broken_ring, broken_ring)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Engine, skip_chain, skip_chain)->Apply(engine_sizes);
BENCHMARK_CAPTURE(BM_Reference, skip_chain, skip_chain)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Engine, random, random_schema_default)->Apply(engine_sizes);
BENCHMARK_CAPTURE(BM_Reference, random, random_schema_default)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Engine, wide, wide_schemes_default)->Apply(engine_sizes);
BENCHMARK_CAPTURE(BM_Reference, wide, wide_schemes_default)->Apply(wide_reference_sizes);

// The shapes that attack the engine; sizes are their parameter, scaled so
// that the largest input is near 512 KB.
void attack_sizes(benchmark::internal::Benchmark* b, int largest) {
  // Doubles from a quarter of `largest`: 16000 gives 4000, 8000 and 16000. A `largest` divisible
  // by 4 is hit exactly, while 4002 would stop at 4000.
  for (int n = largest / 4; n <= largest; n *= 2) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

// Apply passes only the benchmark, so a lambda supplies the family's own largest size.
BENCHMARK_CAPTURE(BM_Engine, hub, hub)->Apply([](auto* b) { attack_sizes(b, 16000); });
BENCHMARK_CAPTURE(BM_Engine, multi_ring, multi_ring)->Apply([](auto* b) {
  attack_sizes(b, 24000);
});
BENCHMARK_CAPTURE(BM_Engine, pair_ring, pair_ring)->Apply([](auto* b) { attack_sizes(b, 12000); });
BENCHMARK_CAPTURE(BM_Engine, split_chain, split_chain)->Apply([](auto* b) {
  attack_sizes(b, 8000);
});
BENCHMARK_CAPTURE(BM_Engine, far_chain, far_chain)->Apply([](auto* b) { attack_sizes(b, 12000); });
BENCHMARK_CAPTURE(BM_Engine, hash_flood, hash_flood)->Apply([](auto* b) {
  attack_sizes(b, 16000);
});
BENCHMARK_CAPTURE(BM_Engine, tiny_pairs, tiny_pairs)->Apply([](auto* b) {
  attack_sizes(b, 16000);
});
BENCHMARK_CAPTURE(BM_Engine, tiny_cross, tiny_cross)->Apply([](auto* b) {
  attack_sizes(b, 12000);
});
// These shapes run on the reference at 10 to 40 only, far below their engine sizes, so compare
// growth here and not single times.
BENCHMARK_CAPTURE(BM_Reference, hub, hub)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Reference, multi_ring, multi_ring)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Reference, pair_ring, pair_ring)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Reference, split_chain, split_chain)->Apply(reference_sizes);
BENCHMARK_CAPTURE(BM_Reference, far_chain, far_chain)->Apply(reference_sizes);

}  // namespace
}  // namespace fdpreserve::bench

// Defines main; the registrations above are static objects, already in place when it runs.
BENCHMARK_MAIN();

// explain_preservation against the engine's verdicts alone, on every family,
// on containers built before the clock starts: what an account costs beyond
// the verdict it explains.
#include <benchmark/benchmark.h>

#include "engine/explanation.h"
#include "engine/preservation_engine.h"
#include "families.h"

namespace fdpreserve::bench {
namespace {

void BM_Verdicts(benchmark::State& state, Generator generate) {
  const Instance instance = generate(static_cast<std::size_t>(state.range(0)));
  const Decomposition decomposition = instance.decomposition();
  const DependencyTable table = instance.table();
  for (auto _ : state)
    benchmark::DoNotOptimize(analysis::dependency_verdicts(decomposition, table));
  state.counters["dependencies"] = static_cast<double>(table.size());
}

void BM_Explain(benchmark::State& state, Generator generate) {
  const Instance instance = generate(static_cast<std::size_t>(state.range(0)));
  const Decomposition decomposition = instance.decomposition();
  const DependencyTable table = instance.table();
  // Kept outside the loop so that the counter below can still read the total of the last pass.
  std::size_t steps = 0;
  for (auto _ : state) {
    const Accounts accounts = explain_preservation(decomposition, table);
    // Reset on each pass: the counter then reports the steps of one explanation, not a sum that
    // grows with the number of iterations.
    steps = 0;
    for (const DependencyAccount& account : accounts.dependencies) steps += account.steps.size();
    for (const RuleAccount& rule : accounts.rules) steps += rule.steps.size();
    benchmark::DoNotOptimize(steps);
  }
  state.counters["dependencies"] = static_cast<double>(table.size());
  state.counters["steps"] = static_cast<double>(steps);
}

// The argument is the family's size parameter, which each generator turns into its own number of
// names, so equal sizes in two families are not equal work.
void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 12500, 71500}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

// Registers the verdict run and the explain run of a family one after the other, handing both the
// same generator as an extra argument.
void register_all() {
  for (const Family& family : kFamilies) {
    const std::string name(family.name);
    auto* apply = sizes;
    benchmark::RegisterBenchmark(("BM_Verdicts/" + name).c_str(), BM_Verdicts, family.generate)
        ->Apply(apply);
    benchmark::RegisterBenchmark(("BM_Explain/" + name).c_str(), BM_Explain, family.generate)
        ->Apply(apply);
  }
}

// The initializer runs register_all before main, so the benchmarks exist when BENCHMARK_MAIN looks
// for them; the comma operator turns the void call into a value.
const bool registered = (register_all(), true);

}  // namespace
}  // namespace fdpreserve::bench

BENCHMARK_MAIN();

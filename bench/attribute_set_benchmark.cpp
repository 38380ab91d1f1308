// Single inserts into one AttributeSet, n names in random, ascending and
// descending order: the cost per insert should grow like log n, whatever the
// order. Also look-ups in the set that the random inserts built. The names
// are 35 bytes, as in the tool's long-line benchmark input.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "attributes/attribute_set.h"

namespace fdpreserve {
namespace {

enum class Order { kRandom, kAscending, kDescending };

std::vector<std::string> names(std::size_t count, Order order) {
  std::vector<std::string> result(count);
  char buffer[40];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof buffer, "attribute-name-%020llu",
                  static_cast<unsigned long long>(i));
    result[i] = buffer;
  }
  if (order == Order::kDescending) std::reverse(result.begin(), result.end());
  if (order == Order::kRandom) std::shuffle(result.begin(), result.end(), std::mt19937_64(42));
  return result;
}

// n inserts into an empty Set, timed without the free at the end.
template <typename Set>
void measure_inserts(benchmark::State& state, Order order) {
  const std::vector<std::string> input = names(static_cast<std::size_t>(state.range(0)), order);
  for (auto _ : state) {
    Set set;
    for (const std::string& name : input) set.insert(name);
    benchmark::DoNotOptimize(set);
    state.PauseTiming();
    set = Set();
    state.ResumeTiming();
  }
  state.counters["ns_per_insert"] = benchmark::Counter(
      static_cast<double>(input.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
#if defined(__GLIBC__)
  // The heap that the finished set holds, per name of 35 bytes.
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small chunks and mapped ones
  };
  const std::size_t before = heap();
  {
    Set set;
    for (const std::string& name : input) set.insert(name);
    state.counters["heap_bytes_per_name"] =
        static_cast<double>(heap() - before) / static_cast<double>(input.size());
  }
#endif
}

void BM_SingleInserts(benchmark::State& state, Order order) {
  measure_inserts<AttributeSet>(state, order);
}

// The same inserts into std::set<std::string>: a balanced tree whose nodes
// lie all over memory, for scale.
void BM_StdSetInserts(benchmark::State& state) {
  measure_inserts<std::set<std::string>>(state, Order::kRandom);
}

void BM_Contains(benchmark::State& state) {
  const std::vector<std::string> input =
      names(static_cast<std::size_t>(state.range(0)), Order::kRandom);
  AttributeSet set;
  for (const std::string& name : input) set.insert(name);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.contains(input[next]));
    next = next + 1 == input.size() ? 0 : next + 1;
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 100000, 1000000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_SingleInserts, random, Order::kRandom)->Apply(sizes);
BENCHMARK_CAPTURE(BM_SingleInserts, ascending, Order::kAscending)->Apply(sizes);
BENCHMARK_CAPTURE(BM_SingleInserts, descending, Order::kDescending)->Apply(sizes);
BENCHMARK(BM_StdSetInserts)->Apply(sizes);
BENCHMARK(BM_Contains)->Apply(sizes)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace fdpreserve

BENCHMARK_MAIN();

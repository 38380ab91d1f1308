// A whole run in memory, input bytes to report bytes, against its floor: the
// same run with a test that answers at once, so that only reading, parsing,
// storing and echoing remain.
#include <benchmark/benchmark.h>

#include <string>

#include "families.h"
#include "io/byte_io.h"
#include "run/run.h"
#include "testing/memory_io.h"

namespace fdpreserve::bench {
namespace {

using testing_support::MemorySource;
using testing_support::StringSink;

bool no_test(const Decomposition&, const DependencyTable&) { return true; }

// `options.line_end` is set here.
void measure(benchmark::State& state, Generator generate, RunOptions options) {
  options.line_end = LineEnd::lf;
  const std::string input = generate(static_cast<std::size_t>(state.range(0))).input_text();
  for (auto _ : state) {
    MemorySource source(input);
    StringSink sink;
    const RunResult result = run_report(source, sink, RunNames{"input", "report"}, options);
    if (!result.ok()) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_Run(benchmark::State& state, Generator generate) { measure(state, generate, {}); }

// What a renderer of every line (a JSON output, the explanation) adds: the
// run's record of each line, its text and its entry.
void BM_RunRecordingLines(benchmark::State& state, Generator generate) {
  measure(state, generate, {.lines = true});
}

void BM_ReadAndEcho(benchmark::State& state, Generator generate) {
  measure(state, generate, {.test = no_test});
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {25000, 50000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Run, ring, ring)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RunRecordingLines, ring, ring)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ReadAndEcho, ring, ring)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Run, random, random_schema_default)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RunRecordingLines, random, random_schema_default)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ReadAndEcho, random, random_schema_default)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Run, wide, wide_schemes_default)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RunRecordingLines, wide, wide_schemes_default)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ReadAndEcho, wide, wide_schemes_default)->Apply(sizes);

}  // namespace
}  // namespace fdpreserve::bench

BENCHMARK_MAIN();

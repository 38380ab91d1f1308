#!/usr/bin/env bash
# Builds the release tree with the benchmarks and runs them. Extra arguments
# go to both Google Benchmark executables, e.g. --benchmark_filter=ring.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset default -DFDPRESERVE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset default
build/default/preservation_benchmark "$@"
build/default/run_benchmark "$@"

#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset's build for a bounded time,
# starting from the example files and the target's saved corpus. Exits
# non-zero at the first finding; the input that caused it is left in
# build/fuzz/findings/ and belongs in fuzz/corpus/<target>/ once fixed.
#   usage: fuzz/run_fuzzers.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60, all)
# New inputs go to build/fuzz/scratch-corpus/<target>/, never into the tree;
# fuzz/merge_corpus.sh folds them into the saved corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source fuzz/targets.sh

seconds=${1:-60}
shift || true
(($#)) || set -- "${fuzz_targets[@]}"
build=build/fuzz
mkdir -p "$build/findings"
for target in "$@"; do
  scratch="$build/scratch-corpus/$target"
  mkdir -p "$scratch"
  log="$build/findings/$target.log"
  echo "fuzzing $target for ${seconds}s"
  # The full log only on a finding; libFuzzer prints a line per new input.
  if ! "$build/$target" -max_total_time="$seconds" -max_len="$(fuzz_max_len "$target")" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" \
    "$scratch" examples "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "$target found a fault; the input is in $build/findings/" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || true
done

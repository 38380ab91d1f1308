#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset's build (or, with --build, of
# another build with FDPRESERVE_BUILD_FUZZERS, such as the asan preset's)
# for a bounded time, starting from the example files and the target's saved
# corpus. Exits non-zero at the first finding; the input that caused it is
# left in BUILD/findings/ and belongs in fuzz/corpus/<target>/ once fixed.
#   usage: fuzz/run_fuzzers.sh [--build DIR] [--jobs N] [SECONDS_PER_TARGET [TARGET...]]
#          (default: build/fuzz, one target at a time, 60 s each, all targets)
# With --jobs, N targets fuzz at once, each on a core of its own for its
# whole time, so the run takes less time and no target less fuzzing.
# New inputs go to BUILD/scratch-corpus/<target>/, never into the tree;
# fuzz/merge_corpus.sh folds them into the saved corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source fuzz/targets.sh

build=build/fuzz
if [[ ${1-} == --build ]]; then
  build=$2
  shift 2
fi
jobs=1
if [[ ${1-} == --jobs ]]; then
  jobs=$2
  shift 2
fi
seconds=${1:-60}
shift || true
(($#)) || set -- "${fuzz_targets[@]}"
mkdir -p "$build/findings"

fuzz() {  # TARGET: fuzzes it; its output goes to its log
  local target=$1
  local scratch="$build/scratch-corpus/$target"
  mkdir -p "$scratch"
  "$build/$target" -max_total_time="$seconds" -max_len="$(fuzz_max_len "$target")" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" \
    "$scratch" examples "fuzz/corpus/$target" >"$build/findings/$target.log" 2>&1
}

# Reports on one target that has ended with STATUS; false on a finding.
report() {  # TARGET STATUS
  local log="$build/findings/$1.log"
  if (($2 != 0)); then
    # The full log only on a finding; libFuzzer prints a line per new input.
    tail -n 80 "$log"
    echo "$1 found a fault; the input is in $build/findings/" >&2
    return 1
  fi
  echo "$1:"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || true
}

failed=0
declare -A running=()  # pid -> target
wait_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status" || failed=1
  unset "running[$pid]"
}
for target in "$@"; do
  while ((${#running[@]} >= jobs)); do wait_one; done
  ((failed == 0)) || break
  echo "fuzzing $target for ${seconds}s"
  fuzz "$target" &
  running[$!]=$target
done
while ((${#running[@]})); do wait_one; done
exit "$failed"

#!/usr/bin/env bash
# The cost of --explain: whole-process time (hyperfine medians) and peak
# memory (GNU time) of `fdpreserve -q --explain` against the plain run, on
# the random schema, by default the one of about 50,000 dependencies
# (`bench/explain_targets.sh 71500`; give a smaller size to see the trend).
# Both runs write the same report; the explanation goes to /dev/null. Needs
# hyperfine and GNU time; run bench/run.sh (or any build of the default
# preset with benchmarks) first, or name another build in BIN.
#
# `bench/explain_targets.sh families [SIZE...]` instead runs every family at
# each SIZE (by default 128KB 512KB 2MB 4MB), the two runs in turns
# (bench/interleave.py, RUNS rounds, medians), and shows the ratios that
# --explain must keep: time at most 3 times the plain run's, peak memory at
# most 2 times, and the explanation at most 40 times the input's size. Needs
# only python3 and GNU time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=${BIN:-build/default}
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak_kb() {  # command... -> peak resident set in KB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

if [[ ${1:-} == families ]]; then
  shift
  sizes=${*:-128KB 512KB 2MB 4MB}
  families="ring broken_ring skip_chain random wide hub multi_ring pair_ring split_chain far_chain hash_flood tiny_pairs tiny_cross"
  echo "| family | size | plain | --explain | time ratio (<= 3) | peak RSS ratio (<= 2) | output / input (<= 40) |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for family in $families; do
    for size in $sizes; do
      input=$work/input.txt
      "$bin/fdpreserve_generate" "$family" "$size" "$input"
      python3 bench/interleave.py "$runs" "$work/t.json" \
        "$bin/fdpreserve -q $input $work/plain.report" \
        "$bin/fdpreserve -q --explain $input $work/explain.report"
      "$bin/fdpreserve" -q --explain "$input" "$work/explain.report" >"$work/explanation"
      cmp -s "$work/plain.report" "$work/explain.report" || { echo "reports differ" >&2; exit 1; }
      plain_kb=$(peak_kb "$bin/fdpreserve" -q "$input" "$work/plain.report")
      explain_kb=$(peak_kb "$bin/fdpreserve" -q --explain "$input" "$work/explain.report")
      python3 -c "
import json, os, sys
family, size, timings, plain_kb, explain_kb, input_path, output_path = sys.argv[1:]
plain, explain = (r['median'] for r in json.load(open(timings))['results'])
plain_kb, explain_kb = int(plain_kb), int(explain_kb)
ratio = os.path.getsize(output_path) / os.path.getsize(input_path)
print('| %s | %s | %.0f ms | %.0f ms | %.2f | %.2f | %.1f |' % (family, size, plain * 1e3,
      explain * 1e3, explain / plain, explain_kb / plain_kb, ratio))
" "$family" "$size" "$work/t.json" "$plain_kb" "$explain_kb" "$input" "$work/explanation"
    done
  done
  exit 0
fi

size=${1:-71500}

input=$work/random.txt
"$bin/fdpreserve_generate" random "$size" "$input"
dependencies=$(awk 'section == 1 && NF {n++} !NF {section++} END {print n}' "$input")

median() {  # runs command... -> median seconds
  hyperfine -N --style none --warmup 1 --runs "$runs" --output null --export-json "$work/t.json" \
    "$*" >/dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
    "$work/t.json"
}
plain=$(median "$bin/fdpreserve" -q "$input" "$work/plain.report")
explain=$(median "$bin/fdpreserve" -q --explain "$input" "$work/explain.report")
cmp -s "$work/plain.report" "$work/explain.report" || { echo "reports differ" >&2; exit 1; }
plain_kb=$(peak_kb "$bin/fdpreserve" -q "$input" "$work/plain.report")
explain_kb=$(peak_kb "$bin/fdpreserve" -q --explain "$input" "$work/explain.report")

python3 -c "
import sys
d, size, plain, explain, plain_kb, explain_kb = sys.argv[1:]
plain, explain = float(plain), float(explain)
plain_kb, explain_kb = int(plain_kb), int(explain_kb)
print('| random schema %s, %s dependencies | plain run | --explain | ratio |' % (size, d))
print('|---|---:|---:|---:|')
print('| time (median) | %.1f ms | %.1f ms | %.2f (target <= 3) |' % (plain * 1e3, explain * 1e3, explain / plain))
print('| peak RSS | %.1f MB | %.1f MB | %.2f (target <= 2) |' % (plain_kb / 1e3, explain_kb / 1e3, explain_kb / plain_kb))
" "$dependencies" "$size" "$plain" "$explain" "$plain_kb" "$explain_kb"

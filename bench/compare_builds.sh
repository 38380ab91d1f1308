#!/usr/bin/env bash
# Two builds of the tool on the same inputs, in turns (bench/interleave.py),
# so that both meet the same load: the random schema of about 50,000
# dependencies, the two other large inputs of process_targets.sh (a million
# two-name sub-schemes, one line of a million names), and every family at
# 512 KB. Prints a Markdown table of the medians, the ratio NEW / OLD of the
# time and of the peak memory (GNU time, the median of three runs), with -q and, with --explain, also
# with --explain. Each build directory needs fdpreserve and
# fdpreserve_generate (any build with the tests or the benchmarks).
#
# usage: bench/compare_builds.sh OLD_BUILD NEW_BUILD [RUNS] [--explain]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
old=$1 new=$2 runs=${3:-11} explain=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

families="ring broken_ring skip_chain random wide hub multi_ring pair_ring split_chain far_chain hash_flood tiny_pairs tiny_cross"

"$new/fdpreserve_generate" random 71500 "$work/random50k.txt"
bench/large_inputs.py "$work/lines1M.txt" "$work/names1M.txt"
for family in $families; do "$new/fdpreserve_generate" "$family" 512KB "$work/$family-512KB.txt"; done

peak_kb() {  # command... -> the median of three runs' peak resident memory, in KB
  for _ in 1 2 3; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 2p
}

modes=("-q")
[[ $explain == --explain ]] && modes+=("-qe")
echo "| input | options | old (ms) | new (ms) | new / old | old peak (MB) | new peak (MB) | new / old |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
for input in random50k lines1M names1M $(for f in $families; do echo "$f-512KB"; done); do
  for mode in "${modes[@]}"; do
    file=$work/$input.txt
    bench/interleave.py "$runs" "$work/t.json" \
      "$old/fdpreserve $mode $file $work/old.report" \
      "$new/fdpreserve $mode $file $work/new.report"
    cmp -s "$work/old.report" "$work/new.report" || { echo "reports differ on $input" >&2; exit 1; }
    old_kb=$(peak_kb "$old/fdpreserve" $mode "$file" "$work/old.report")
    new_kb=$(peak_kb "$new/fdpreserve" $mode "$file" "$work/new.report")
    python3 -c '
import json, sys
old, new = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
ok, nk = int(sys.argv[4]), int(sys.argv[5])
print("| %s | %s | %.1f | %.1f | %.3f | %.1f | %.1f | %.3f |" % (
    sys.argv[2], sys.argv[3], old * 1e3, new * 1e3, new / old, ok / 1024, nk / 1024, nk / ok))
' "$work/t.json" "$input" "$mode" "$old_kb" "$new_kb"
  done
done

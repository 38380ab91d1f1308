#!/usr/bin/env bash
# The cost of --explain: whole-process time (hyperfine medians) and peak
# memory (GNU time) of `fdpreserve -q --explain` against the plain run, on
# the random schema, by default the one of about 50,000 dependencies
# (`bench/explain_targets.sh 71500`; give a smaller size to see the trend).
# Both runs write the same report; the explanation goes to /dev/null. Needs
# hyperfine and GNU time; run bench/run.sh (or any build of the default
# preset with benchmarks) first, or name another build in BIN.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=${BIN:-build/default}
size=${1:-71500}
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=$work/random.txt
"$bin/fdpreserve_generate" random "$size" "$input"
dependencies=$(awk 'section == 1 && NF {n++} !NF {section++} END {print n}' "$input")

median() {  # runs command... -> median seconds
  hyperfine -N --style none --warmup 1 --runs "$runs" --output null --export-json "$work/t.json" \
    "$*" >/dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
    "$work/t.json"
}
peak_kb() {  # command... -> peak resident set in KB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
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

#!/usr/bin/env bash
# Whole-process timings of the built tool with hyperfine: against the literal
# engine on every family at the size where that one needs about 10 s, the
# growth of every family from 128 KB to 512 KB of input with the peak memory
# at 512 KB, a random schema of about 50,000
# dependencies against the read-and-echo floor, and its peak memory. Prints
# Markdown tables. Needs hyperfine and GNU time; run bench/run.sh (or any
# build of the default preset with benchmarks) first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=build/default
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() {  # hyperfine JSON -> median seconds of the first command
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}

time_it() {  # runs command... -> median seconds
  local json=$work/t.json runs=$1; shift
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$json" "$*" >/dev/null
  median "$json"
}

echo "| family | size | literal engine (s) | fdpreserve | speed-up |"
echo "|---|---:|---:|---:|---:|"
for spec in ring:48 broken_ring:70 skip_chain:100 random:1150 wide:490; do
  family=${spec%:*} size=${spec#*:}
  input=$work/$family.txt
  "$bin/fdpreserve_generate" "$family" "$size" "$input"
  literal=$(hyperfine -N --style none --runs 3 --export-json "$work/l.json" \
    "$bin/fdpreserve_engine_run literal $input $work/literal.report" >/dev/null && median "$work/l.json")
  fast=$(time_it 30 "$bin/fdpreserve" "$input" "$work/fast.report")
  cmp -s "$work/literal.report" "$work/fast.report" || { echo "reports differ on $family" >&2; exit 1; }
  python3 -c "import sys; l,f=map(float,sys.argv[3:]); print(f'| {sys.argv[1]} | {sys.argv[2]} | {l:.2f} | {f*1000:.2f} ms | {l/f:,.0f}x |')" \
    "$family" "$size" "$literal" "$fast"
done

echo
echo
echo "| family | 128 KB (ms) | 256 KB (ms) | 512 KB (ms) | 256/128 | 512/256 | peak RSS at 512 KB | limit |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for family in ring broken_ring skip_chain random wide hub multi_ring pair_ring split_chain far_chain hash_flood; do
  times=()
  for size in 128 256 512; do
    "$bin/fdpreserve_generate" "$family" "${size}KB" "$work/scale.txt"
    times+=("$(time_it 10 "$bin/fdpreserve" "$work/scale.txt" "$work/scale.report")")
  done
  rss_kb=$(/usr/bin/time -f %M "$bin/fdpreserve" "$work/scale.txt" "$work/scale.report" 2>&1 >/dev/null | tail -1)
  bytes=$(stat -c %s "$work/scale.txt")
  python3 -c "import sys; a,b,c=map(float,sys.argv[2:5]); rss=int(sys.argv[5])*1024; n=int(sys.argv[6]); print(f'| {sys.argv[1]} | {a*1e3:.1f} | {b*1e3:.1f} | {c*1e3:.1f} | {b/a:.2f} | {c/b:.2f} | {rss/1e6:.1f} MB | {(8*n+20e6)/1e6:.1f} MB |')" \
    "$family" "${times[@]}" "$rss_kb" "$bytes"
done

# random_schema(n) has n/2 dependencies plus two for every split one.
input=$work/random50k.txt
"$bin/fdpreserve_generate" random 71500 "$input"
dependencies=$(awk 'section == 1 && NF {n++} !NF {section++} END {print n}' "$input")
run=$(time_it 20 "$bin/fdpreserve" "$input" "$work/run.report")
floor=$(time_it 20 "$bin/fdpreserve_engine_run" none "$input" "$work/floor.report")
rss_kb=$(/usr/bin/time -f %M "$bin/fdpreserve" "$input" "$work/run.report" 2>&1 >/dev/null | tail -1)
floor_rss_kb=$(/usr/bin/time -f %M "$bin/fdpreserve_engine_run" none "$input" "$work/floor.report" 2>&1 >/dev/null | tail -1)
bytes=$(stat -c %s "$input")
echo
python3 -c "
import sys
d, run, floor, rss, size, floor_rss = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]) * 1024, int(sys.argv[5]), int(sys.argv[6]) * 1024
print('| random schema, %d dependencies | median |' % d)
print('|---|---:|')
print('| whole run | %.1f ms |' % (run * 1e3))
print('| read and echo (floor) | %.1f ms |' % (floor * 1e3))
print('| run / floor | %.2f (target <= 2) |' % (run / floor))
print('| input file | %.1f MB |' % (size / 1e6))
print('| peak RSS, whole run | %.1f MB (limit 8 x input + 20 MB = %.1f MB) |' % (rss / 1e6, (8 * size + 20e6) / 1e6))
print('| peak RSS, read and echo (floor) | %.1f MB |' % (floor_rss / 1e6))
print('| peak RSS, run - floor | %.1f MB = %.1f x input |' % ((rss - floor_rss) / 1e6, (rss - floor_rss) / size))
" "$dependencies" "$run" "$floor" "$rss_kb" "$bytes" "$floor_rss_kb"

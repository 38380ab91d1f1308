#!/usr/bin/env bash
# Whole-process timings of the built tool with hyperfine: against the literal
# engine on every family at the size where that one needs about 10 s, the
# growth of every family from 128 KB to 512 KB of input with the peak memory
# at 512 KB, the peak memory of every family at 8 MB and of the two tiny
# families at 32 MB, and three large inputs against
# the read-and-echo floor, with their peak memory. Prints
# Markdown tables; with the argument "floor", only the runs against the
# floor, with "memory", only the peak memory. Needs hyperfine and GNU time;
# run bench/run.sh (or any build of the default preset with benchmarks)
# first.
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

families="ring broken_ring skip_chain random wide hub multi_ring pair_ring split_chain far_chain hash_flood tiny_pairs tiny_cross"

peak_rss() {  # command... -> peak resident memory in KB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

# Peak memory of whole runs, with the warnings and without, against the
# limit of 8 times the input plus 20 MB: every family at 8 MB, and the two
# families of tiny sub-schemes and dependencies at 32 MB, where the cost of
# each set, name and dependency outweighs the 20 MB.
memory_table() {
  echo "| family | size | peak RSS | with -q | limit | peak / limit |"
  echo "|---|---:|---:|---:|---:|---:|"
  local spec family size input rss quiet bytes
  for spec in $(for f in $families; do echo "$f:8192KB"; done) tiny_pairs:32768KB tiny_cross:32768KB; do
    family=${spec%:*} size=${spec#*:}
    input=$work/memory.txt
    "$bin/fdpreserve_generate" "$family" "$size" "$input"
    rss=$(peak_rss "$bin/fdpreserve" "$input" "$work/memory.report")
    quiet=$(peak_rss "$bin/fdpreserve" -q "$input" "$work/memory.report")
    bytes=$(stat -c %s "$input")
    python3 -c "import sys; r,q,n=int(sys.argv[3])*1024,int(sys.argv[4])*1024,int(sys.argv[5]); l=8*n+20e6; print(f'| {sys.argv[1]} | {n/1e6:.1f} MB | {r/1e6:.1f} MB | {q/1e6:.1f} MB | {l/1e6:.1f} MB | {max(r,q)/l:.2f} |')" \
      "$family" "$size" "$rss" "$quiet" "$bytes"
  done
}

if [[ ${1:-} == memory ]]; then
  memory_table
  exit 0
fi

if [[ ${1:-} != floor ]]; then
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
echo "| family | 128 KB (ms) | 256 KB (ms) | 512 KB (ms) | 256/128 | 512/256 | peak RSS at 512 KB | limit |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for family in $families; do
  times=()
  for size in 128 256 512; do
    "$bin/fdpreserve_generate" "$family" "${size}KB" "$work/scale.txt"
    times+=("$(time_it 10 "$bin/fdpreserve" "$work/scale.txt" "$work/scale.report")")
  done
  rss_kb=$(peak_rss "$bin/fdpreserve" "$work/scale.txt" "$work/scale.report")
  bytes=$(stat -c %s "$work/scale.txt")
  python3 -c "import sys; a,b,c=map(float,sys.argv[2:5]); rss=int(sys.argv[5])*1024; n=int(sys.argv[6]); print(f'| {sys.argv[1]} | {a*1e3:.1f} | {b*1e3:.1f} | {c*1e3:.1f} | {b/a:.2f} | {c/b:.2f} | {rss/1e6:.1f} MB | {(8*n+20e6)/1e6:.1f} MB |')" \
    "$family" "${times[@]}" "$rss_kb" "$bytes"
done

echo
memory_table
echo
fi

# Each run, with its warnings and without (-q), against the floor, in
# turns (bench/interleave.py), so that all three meet the same load:
# fdpreserve_echo_floor: the same file read with
# the tool's line reader and every line written and flushed by its report
# writer, nothing parsed. Three inputs: a random schema of about 50,000
# dependencies (random_schema(n) has n/2 dependencies plus two for every
# split one), a million distinct two-name sub-schemes, and one line of a
# million distinct 35-byte names in scrambled order.
"$bin/fdpreserve_generate" random 71500 "$work/random.txt"
bench/large_inputs.py "$work/lines.txt" "$work/names.txt"
echo
echo "| input | size | whole run | with -q | floor | run / floor | -q / floor | target | peak RSS | with -q | memory limit |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for spec in random:2 lines:2 names:3; do
  name=${spec%:*} target=${spec#*:}
  input=$work/$name.txt
  bench/interleave.py 15 "$work/f.json" \
    "$bin/fdpreserve $input $work/run.report" \
    "$bin/fdpreserve -q $input $work/quiet.report" \
    "$bin/fdpreserve_echo_floor $input $work/floor.report"
  rss_kb=$(/usr/bin/time -f %M "$bin/fdpreserve" "$input" "$work/run.report" 2>&1 >/dev/null | tail -1)
  quiet_rss_kb=$(/usr/bin/time -f %M "$bin/fdpreserve" -q "$input" "$work/quiet.report" 2>&1 >/dev/null | tail -1)
  python3 -c '
import json, os, sys
results = json.load(open(sys.argv[1]))["results"]
run, quiet, floor = (result["median"] for result in results)
size, rss, quiet_rss = os.path.getsize(sys.argv[3]), int(sys.argv[4]) * 1024, int(sys.argv[6]) * 1024
names = {"random": "random schema, 50k dependencies", "lines": "1M two-name sub-schemes",
         "names": "1M distinct 35-byte names, one line"}
print("| %s | %.1f MB | %.0f ms | %.0f ms | %.0f ms | %.2f | %.2f | <= %s | %.0f MB | %.0f MB | %.0f MB |" % (
    names[sys.argv[2]], size / 1e6, run * 1e3, quiet * 1e3, floor * 1e3, run / floor,
    quiet / floor, sys.argv[5], rss / 1e6, quiet_rss / 1e6, (8 * size + 20e6) / 1e6))
' "$work/f.json" "$name" "$input" "$rss_kb" "$target" "$quiet_rss_kb"
done

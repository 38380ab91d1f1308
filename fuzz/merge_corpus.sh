#!/usr/bin/env bash
# Folds what fuzzing found into the saved corpus: for each target, libFuzzer's
# -merge=1 picks, from fuzz/corpus/<target>/ and build/fuzz/scratch-corpus/
# <target>/ (where run_fuzzers.sh puts new inputs), the fewest and smallest
# inputs that still reach every feature, into a fresh folder that then
# replaces fuzz/corpus/<target>/. The hand-made seeds, every file whose name
# is not libFuzzer's 40-hex-digit hash, are kept as they are and merged
# first, as are the example files (which the runs and replays read anyway,
# so they are not copied into the corpus).
#
# The corpus is capped (max_files, max_bytes below): the replay tests read
# every file, under wine too. Every input that reaches a new edge of the
# code is kept; inputs that only reach an edge more often than the others
# (libFuzzer's counter features) fill the room left, smallest first. Should
# the edges alone exceed the caps, the saved corpus is left as it was.
#   usage: fuzz/merge_corpus.sh [TARGET...]   (default all; needs the fuzz preset's build)
# To refresh the corpus: cmake --workflow --preset fuzz, fuzz/run_fuzzers.sh
# for as long as you can spare (several targets may run in parallel, one
# call each), then this script, then the replay tests, and commit the corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source fuzz/targets.sh

max_files=400
max_bytes=$((1536 * 1024))
build=build/fuzz
(($#)) || set -- "${fuzz_targets[@]}"
bytes_of() { find "$1" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }'; }

for target in "$@"; do
  saved=fuzz/corpus/$target
  scratch=$build/scratch-corpus/$target
  mkdir -p "$scratch"
  fresh=$(mktemp -d)
  counted=$(mktemp -d)
  trap 'rm -rf "$fresh" "$counted"' EXIT
  find "$saved" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$fresh/" \;
  for example in examples/*; do cp "$example" "$fresh/example-${example##*/}"; done
  merge() {
    "$build/$target" -merge=1 -max_len="$(fuzz_max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
      "$@" "$saved" "$scratch" >>"$build/merge-$target.log" 2>&1 ||
      { tail -n 20 "$build/merge-$target.log"; exit 1; }
  }
  : >"$build/merge-$target.log"
  merge -use_counters=0 "$fresh"
  cp "$fresh"/* "$counted/"
  merge "$counted"
  # The inputs that add only counter features, smallest first, while they fit.
  files=$(find "$fresh" -type f | wc -l)
  bytes=$(bytes_of "$fresh")
  while read -r size file; do
    ((files + 1 <= max_files && bytes + size <= max_bytes)) || break
    cp "$file" "$fresh/"
    files=$((files + 1))
    bytes=$((bytes + size))
  done < <(find "$counted" -type f -printf '%s %p\n' | sort -n | while read -r size file; do
    [[ -e $fresh/${file##*/} ]] || echo "$size $file"
  done)
  rm "$fresh"/example-*
  files=$(find "$fresh" -type f | wc -l)
  bytes=$(bytes_of "$fresh")
  echo "$target: $files files, $bytes bytes ($(find "$counted" -type f ! -name 'example-*' | wc -l) with every counter feature)"
  if ((files > max_files || bytes > max_bytes)); then
    echo "$target: the inputs that reach every edge exceed $max_files files or $max_bytes bytes; $saved is unchanged" >&2
    exit 1
  fi
  find "$saved" -maxdepth 1 -type f -delete
  cp "$fresh"/* "$saved/"
  rm -rf "$fresh" "$counted"
  trap - EXIT
done

#!/usr/bin/env bash
# Folds what fuzzing found into the saved corpus: for each target, libFuzzer's
# -merge=1 picks, from fuzz/corpus/<target>/ and build/fuzz/scratch-corpus/
# <target>/ (where run_fuzzers.sh puts new inputs), the fewest and smallest
# inputs that still reach every feature, into a fresh folder that then
# replaces fuzz/corpus/<target>/. The hand-made seeds, every file whose name
# is not libFuzzer's 40-hex-digit hash, are kept as they are and merged
# first, as are the example files (which the runs and replays read anyway,
# so they are not copied into the corpus). A corpus that comes out larger
# than the caps below is refused and the saved one left as it was: the
# replay tests read every file, under wine too.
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
for target in "$@"; do
  saved=fuzz/corpus/$target
  scratch=$build/scratch-corpus/$target
  mkdir -p "$scratch"
  fresh=$(mktemp -d)
  trap 'rm -rf "$fresh"' EXIT
  find "$saved" -maxdepth 1 -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$fresh/" \;
  for example in examples/*; do cp "$example" "$fresh/example-${example##*/}"; done
  "$build/$target" -merge=1 -max_len="$(fuzz_max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
    "$fresh" "$saved" "$scratch" >"$build/merge-$target.log" 2>&1 ||
    { tail -n 20 "$build/merge-$target.log"; exit 1; }
  rm "$fresh"/example-*
  files=$(find "$fresh" -type f | wc -l)
  bytes=$(du -sb "$fresh" | cut -f1)
  echo "$target: $files files, $bytes bytes"
  if ((files > max_files || bytes > max_bytes)); then
    echo "$target: the merged corpus exceeds $max_files files or $max_bytes bytes; $saved is unchanged" >&2
    exit 1
  fi
  find "$saved" -maxdepth 1 -type f -delete
  cp "$fresh"/* "$saved/"
  rm -rf "$fresh"
  trap - EXIT
done

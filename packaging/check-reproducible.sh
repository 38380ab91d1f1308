#!/usr/bin/env bash
# Checks that the .deb is reproducible: two release builds from this tree, in
# two build directories, under two umasks, at two times, give the same bytes.
# The first packs with SOURCE_DATE_EPOCH unset, so that the date of the
# latest changelog entry stands in; the second with SOURCE_DATE_EPOCH set to
# that date. Then the second is packed again with another SOURCE_DATE_EPOCH,
# which every file of it must carry.
#   packaging/check-reproducible.sh [--first BUILD_DIR] [JOBS]
# --first takes a build of the default preset made under umask 022 with
# SOURCE_DATE_EPOCH unset (as .ci/run makes build/default) as the first of
# the two, so that only the second is built here; JOBS defaults to nproc.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
first_dir=
if [[ ${1-} == --first ]]; then
  first_dir=$(realpath "$2")
  shift 2
fi
jobs=${1:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

changelog_date=$(sed -n 's/^ -- .*>  //p' packaging/debian/changelog | head -n 1)
changelog_epoch=$(date -u -d "$changelog_date" +%s)

build() {  # DIR UMASK [SOURCE_DATE_EPOCH] -> the path of the .deb
  local dir=$1
  (
    umask "$2"
    if (($# == 3)); then export SOURCE_DATE_EPOCH=$3; else unset SOURCE_DATE_EPOCH; fi
    cmake --preset default -B "$dir" >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null
    cd "$dir" && cpack -G DEB >/dev/null
  )
  ls "$dir"/packages/*.deb
}

if [[ -n $first_dir ]]; then
  # Packed again here, under the first build's umask and with no date set.
  first=$(
    umask 022
    unset SOURCE_DATE_EPOCH
    rm -f "$first_dir"/packages/*.deb
    cd "$first_dir" && cpack -G DEB >/dev/null && ls "$first_dir"/packages/*.deb
  )
else
  first=$(build "$work/one" 022)
fi
second=$(build "$work/second-build" 002 "$changelog_epoch")
if ! cmp "$first" "$second"; then
  echo "check-reproducible: two builds of the .deb differ:" >&2
  diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") >&2 || true
  diff <(dpkg-deb -I "$first") <(dpkg-deb -I "$second") >&2 || true
  exit 1
fi

# 2001-09-09 01:46:40 UTC: every member of the repacked .deb carries it.
rm -f "$work"/second-build/packages/*.deb
(cd "$work/second-build" && SOURCE_DATE_EPOCH=1000000000 cpack -G DEB >/dev/null)
dates=$(dpkg-deb -c "$work"/second-build/packages/*.deb | awk '{print $4 " " $5}' | sort -u)
if [[ $dates != "2001-09-09 01:46" ]]; then
  echo "check-reproducible: SOURCE_DATE_EPOCH=1000000000 gave the dates:" >&2
  echo "$dates" >&2
  exit 1
fi
echo "check-reproducible: $(basename "$first") is the same in two builds"

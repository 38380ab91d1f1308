#!/usr/bin/env bash
# Checks a .deb as a Debian user gets it: lintian reports nothing, not even
# at its pedantic level, and, given the end-to-end test executable, that
# suite passes against the fdpreserve the package installs.
#   packaging/check-deb.sh DEB [E2E_TEST]
set -euo pipefail
if (($# < 1 || $# > 2)); then
  echo "usage: $0 DEB [E2E_TEST]" >&2
  exit 2
fi
deb=$1
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic "$deb"
if (($# == 2)); then
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  FDPRESERVE_EXE=$root/usr/bin/fdpreserve "$2"
fi

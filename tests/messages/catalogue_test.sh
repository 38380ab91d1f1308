#!/usr/bin/env bash
# The catalogue against the sources: po/fdpreserve.pot is the template that
# po/update.sh makes from them now, every text marked in the sources has a
# translation in po/hu.po that is neither missing nor fuzzy, and msgfmt
# --check finds nothing wrong with the catalogue.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
po/update.sh --pot "$scratch/fresh.pot"

status=0
if ! diff -u po/fdpreserve.pot "$scratch/fresh.pot"; then
  echo "po/fdpreserve.pot is not what the sources give: run po/update.sh" >&2
  status=1
fi
# Every msgid of the sources, translated and not fuzzy, in each catalogue.
for po in po/*.po; do
  if ! msgcmp "$po" "$scratch/fresh.pot"; then
    echo "$po lacks translations of the texts above: run po/update.sh and translate them" >&2
    status=1
  fi
  msgfmt --check --output-file=/dev/null "$po" || status=1
done
exit $status

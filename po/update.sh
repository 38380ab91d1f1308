#!/usr/bin/env bash
# Makes po/fdpreserve.pot from the sources and merges it into each
# catalogue, as gettext's tools have it:
#     po/update.sh          # then translate what msgmerge marked, in po/hu.po
#     po/update.sh --pot F  # only write the template to F (the catalogue test)
# Texts are marked in the sources by tr("..."), tr_n("...", "...", n) and
# tr_noop("...") (messages/messages.h, messages/marker.h).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

pot=po/fdpreserve.pot
if [[ ${1:-} == --pot ]]; then
  pot=$2
fi
git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' 'web/*.cpp' | LC_ALL=C sort |
  xgettext --files-from=- --output="$pot" --language=C++ --from-code=UTF-8 \
    --keyword= --keyword=tr --keyword=tr_n:1,2 --keyword=tr_noop \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file --no-wrap --omit-header
if [[ ${1:-} == --pot ]]; then
  exit 0
fi
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --no-wrap --add-location=file --sort-by-file "$po" "$pot"
done

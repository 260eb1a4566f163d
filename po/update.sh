#!/bin/sh
# Merges the program's current messages into each language's catalogue, as
# gettext's msgmerge does: a new message comes in untranslated, a changed one
# as "fuzzy" beside its old translation, for a translator to finish. The test
# command fails until every message has its translation.
# It leaves the template of every message in build/po/mindpeek.pot.
# Usage: sh po/update.sh
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh tests/messages/check_catalogue.sh . "$work" >/dev/null || true
# The template of every message, for a new language's msginit.
mkdir -p build/po
cp "$work/mindpeek.pot" build/po/mindpeek.pot
for language in $(grep -v '^#' po/LINGUAS); do
  msgmerge --quiet --update --backup=none --no-location "po/$language.po" "$work/mindpeek.pot"
  echo "po/$language.po: $(msgfmt --statistics -o /dev/null "po/$language.po" 2>&1)"
done

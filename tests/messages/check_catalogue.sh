#!/bin/sh
# Every message of the program's own is in each language's catalogue, with a
# translation: the texts that Die and Translated are given as they stand in
# the code (forms/, app/, assets/), gathered by xgettext, and the browser
# page's own texts, compared by msgcmp.
# A message composed at run time has no one text to gather; a reason passed
# on in a variable is listed in po/reasons.pot.
# Usage: check_catalogue.sh SOURCE_DIR WORK_DIR
set -eu
source=$1 work=$2
mkdir -p "$work"
cd "$source"
files=$(find forms app assets -name '*.cpp' -o -name '*.h' | sort)
# xgettext takes one argument of a keyword per run: Die's what, its why (a
# format: %s for each argument), what Say fills in, and what Translated is
# given. The formats are marked c-format, so that msgfmt --check holds each
# translation to its English's %s.
for keyword in Die:1 Die:2 Say:1 Translated:1; do
  # shellcheck disable=SC2086
  xgettext --from-code=UTF-8 --language=C++ --keyword="$keyword" --omit-header \
    --flag=Die:2:c-format --flag=Say:1:c-format \
    -o "$work/$(echo "$keyword" | tr : -).pot" $files
done
# The browser page's own texts: web/index.html's TEXTS, one `key: "English",`
# a line, whose wordings the page's build takes from the catalogue.
{
  printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
  sed -n '/var TEXTS = {/,/^  };/s/^ *[A-Za-z]*: \("[^"]*"\),$/\nmsgid \1\nmsgstr ""/p' \
    web/index.html
} >"$work/page.pot"
# With the reasons that reach Die through a variable.
# reasons.pot first: its header is the template's, which msgmerge needs to keep
# each catalogue's own.
msgcat --use-first -o "$work/mindpeek.pot" po/reasons.pot "$work"/*-*.pot "$work/page.pot"
[ -s "$work/mindpeek.pot" ] || { echo "FAIL: xgettext found no message at all"; exit 1; }
failures=0
for language in $(grep -v '^#' po/LINGUAS); do
  if msgcmp "po/$language.po" "$work/mindpeek.pot" >"$work/$language.msgcmp" 2>&1; then
    echo "$language: every message has its translation"
  else
    echo "FAIL: po/$language.po lacks these messages of the code (sh po/update.sh adds them):"
    msgmerge --quiet --no-fuzzy-matching -o "$work/$language.merged.po" "po/$language.po" \
      "$work/mindpeek.pot"
    msgattrib --untranslated --no-obsolete --no-wrap "$work/$language.merged.po" |
      sed -n 's/^msgid "\(..*\)"$/  \1/p'
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]

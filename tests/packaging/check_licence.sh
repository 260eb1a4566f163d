#!/bin/sh
# The package's copyright file: machine-readable (DEP-5), every file under the
# licence of LICENSE, with that licence's very text.
# Usage: check_licence.sh WORK LICENSE
set -eu
work=$1 license=$2
copyright="$work/root/usr/share/doc/mindpeek/copyright"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "not in the machine-readable format: $(head -n 1 "$copyright")"

# The paragraph (lines up to an empty one) whose first line is `first`.
paragraph() {
  awk -v first="$1" 'BEGIN { RS = "" } { split($0, line, "\n") } line[1] == first { print; exit }' \
    "$copyright"
}

# Every file: the holder of LICENSE, under the licence DEP-5 calls Expat.
all=$(paragraph "Files: *")
holder=$(sed -n 's/^Copyright (c) \(.*\)$/\1/p' "$license")
[ -n "$holder" ] || fail "LICENSE names no copyright holder"
echo "$all" | grep -qx "Copyright: $holder" || fail "Files: * is not '$holder': $all"
echo "$all" | grep -qx "License: Expat" || fail "Files: * is not under the MIT (Expat) licence: $all"

# The stand-alone Expat paragraph is LICENSE's text from the permission on,
# indented by one space, with " ." for each empty line.
paragraph "License: Expat" | sed '1d; s/^ //; s/^\.$//' >"$work/copyright-expat.txt"
sed -n '/^Permission is hereby granted/,$p' "$license" >"$work/license-text.txt"
[ -s "$work/license-text.txt" ] || fail "LICENSE is not the MIT licence"
if ! cmp -s "$work/copyright-expat.txt" "$work/license-text.txt"; then
  fail "the copyright file's Expat text differs from LICENSE:"
  diff "$work/license-text.txt" "$work/copyright-expat.txt" || true
fi

[ "$failures" -eq 0 ] || exit 1
echo "licence as expected"

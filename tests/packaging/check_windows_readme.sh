#!/bin/sh
# The Windows zip's README.txt says the same in both its halves: each names
# the same files, options and keys, as many times, and each says what to do
# when Windows warns about an unsigned program.
# Usage: check_windows_readme.sh README_TXT_IN
set -eu
readme=$1
. "$(dirname "$0")/checks.sh"
separator='^-----*$'
grep -q "$separator" "$readme" || { echo "FAIL: no line between the two halves"; exit 1; }
russian=$(sed "/$separator/,\$d" "$readme")
english=$(sed -n "/$separator/,\$p" "$readme")
for name in mindpeek.exe LICENSE.txt THIRD-PARTY-NOTICES.txt --help --version Enter Escape; do
  in_russian=$(printf '%s\n' "$russian" | grep -o -- "$name" | wc -l)
  in_english=$(printf '%s\n' "$english" | grep -o -- "$name" | wc -l)
  [ "$in_russian" -gt 0 ] || fail "the Russian half never names $name"
  [ "$in_russian" -eq "$in_english" ] ||
    fail "$name: $in_russian times in the Russian half, $in_english in the English one"
done
printf '%s\n' "$russian" | grep -q "Выполнить в любом случае" ||
  fail "the Russian half does not say how to run an unsigned program"
printf '%s\n' "$english" | grep -q "Run anyway" ||
  fail "the English half does not say how to run an unsigned program"
finish
echo "both halves of the Windows README say the same"

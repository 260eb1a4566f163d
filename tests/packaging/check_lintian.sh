#!/bin/sh
# Debian's own checks on the package, every one of them (-I info, -E
# experimental, --pedantic): not a single tag, of any kind.
# Usage: check_lintian.sh WORK FORTIFIED
#   FORTIFIED is 0 for a build whose program cannot have the C library's
#   fortified calls: a Debug build (they need the optimiser), or a clang one
#   (clang++ 14 leaves glibc's printf family unfortified in C++, and the
#   program's only calls that fortifying covers are an fprintf and an
#   snprintf). lintian then says so of the package, and the check allows that
#   one tag.
set -eu
work=$1
fortified=${2:-1}
suppressed=""
[ "$fortified" = 0 ] && suppressed="--suppress-tags hardening-no-fortify-functions"
set -- "$work"/mindpeek_*.deb
# --fail-on none: lintian's status then says only whether it could run.
status=0
# shellcheck disable=SC2086
lintian -I -E --pedantic --fail-on none $suppressed "$1" >"$work/lintian.log" 2>&1 || status=$?
# lintian warns when run as root, which the test machines are; that line is
# about the run, not the package.
report=$(grep -v '^running with root privileges' "$work/lintian.log" || true)
[ -z "$report" ] || echo "$report"
if [ "$status" -ne 0 ]; then
  echo "FAIL: lintian could not check the package (status $status)"
  exit 1
fi
# Each tag is a line "<severity letter>: <package>...".
if echo "$report" | grep -Eq '^[A-Z]: '; then
  echo "FAIL: lintian reports tags"
  exit 1
fi
echo "lintian reports nothing"

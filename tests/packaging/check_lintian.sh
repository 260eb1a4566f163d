#!/bin/sh
# Debian's own checks on the package, every one of them (-I info, -E
# experimental, --pedantic): not a single tag, of any kind.
# Usage: check_lintian.sh WORK
set -eu
work=$1
set -- "$work"/mindpeek_*.deb
# --fail-on none: lintian's status then says only whether it could run.
status=0
lintian -I -E --pedantic --fail-on none "$1" >"$work/lintian.log" 2>&1 || status=$?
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

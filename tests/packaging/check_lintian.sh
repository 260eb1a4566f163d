#!/bin/sh
# Debian's own checks on the package: no error and no warning. The remaining
# informational tags come from CPack building outside Debian's tool chain
# (no dpkg-buildflags hardening, an unstripped .comment section).
# Usage: check_lintian.sh WORK
set -eu
set -- "$1"/mindpeek_*.deb
# lintian warns when run as root, which the test machines are; that line is
# about the run, not the package.
report=$(lintian --fail-on none "$1" 2>&1 | grep -v '^running with root privileges' || true)
echo "$report"
if echo "$report" | grep -Eq '^[EW]: '; then
  echo "FAIL: lintian reports errors or warnings"
  exit 1
fi

# Sourced by the package's checks: `fail WHY` reports one failure and goes on,
# so that one run lists them all; `finish` ends the check, failed if any was.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || exit 1
}

#!/bin/sh
# scripts/web-serve.sh as a person meets it: the address and how to stop it;
# one line for a port that is taken, naming one that is free; one line for a
# site not built yet. Usage: web_serve_test.sh SCRIPTS_DIR
set -eu
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
mkdir "$work/site"
echo "<!doctype html>" >"$work/site/index.html"

# Serving, on a port the system picks: the line comes once it listens.
sh "$scripts/web-serve.sh" "$work/site" 0 >"$work/serving" 2>&1 &
server=$!
until grep -q . "$work/serving" || ! kill -0 "$server" 2>/dev/null; do sleep 0.1; done
line=$(cat "$work/serving")
echo "$line" | grep -qE '^web-serve.sh: serving .* at http://127\.0\.0\.1:[0-9]+/ \(Ctrl\+C stops it\)$' ||
  fail "serving: '$line'"
port=$(echo "$line" | sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p')

# The same port again: taken.
status=0
sh "$scripts/web-serve.sh" "$work/site" "$port" >"$work/taken" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "taken port: status $status"
[ "$(wc -l <"$work/taken")" -eq 1 ] || fail "taken port: not one line: $(cat "$work/taken")"
free=$(sed -n "s/^web-serve.sh: port $port is taken; port \([0-9]*\) is free: .*/\1/p" "$work/taken")
[ -n "$free" ] && [ "$free" != "$port" ] || fail "taken port: no free one named: $(cat "$work/taken")"

# No site built.
status=0
sh "$scripts/web-serve.sh" "$work/nothing" 0 >"$work/missing" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "no site: status $status"
grep -qx "web-serve.sh: no built site in $work/nothing: run sh scripts/web-build.sh first" \
  "$work/missing" || fail "no site: $(cat "$work/missing")"

[ "$failures" -eq 0 ] || exit 1
echo "web-serve.sh says what it does"

#!/bin/sh
# The test command's steps (scripts/test-steps.sh) on made-up steps: the last
# line sums every suite, a failure shows its own output and ends the command
# with a status that is not 0, a running step tells how far it is, and a
# process left running fails the run. Usage: test_steps_test.sh SCRIPTS_DIR
set -eu
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# What ctest leaves in a log: one line per test, the output of a failed one
# after its line, and the summary.
cat >"$work/passing.log" <<'LOG'
      Start  1: Table.One
1/3 Test  #1: Table.One ........   Passed    0.01 sec
2/3 Test  #2: Table.Two ........   Passed    0.01 sec
3/3 Test  #3: Table.Three ......   Passed    0.01 sec

100% tests passed, 0 tests failed out of 3
LOG
cat >"$work/failing.log" <<'LOG'
1/3 Test  #1: Table.One ........   Passed    0.01 sec
2/3 Test  #2: Table.Two ........***Failed    0.01 sec
table_test.cpp:12: Failure
Expected equality of these values: the-failure's-own-output
      Start  3: Table.Three
3/3 Test  #3: Table.Three ......   Passed    0.01 sec

67% tests passed, 1 tests failed out of 3

The following tests FAILED:
	  2 - Table.Two (Failed)
LOG

# One run of the steps in CASE_SCRIPT: its terminal output in $work/out, its
# status in $status.
run() {  # SCRIPT
  status=0
  (
    cd "$work"
    . "$scripts/test-steps.sh"
    steps_begin "$work/logs"
    eval "$1"
  ) >"$work/out" 2>&1 || status=$?
}
last_line() { tail -n 1 "$work/out"; }

# The cases: name | the steps | the last line | whether the status is 0 | a
# line the terminal shows.
cases='
two suites and a build|step "a build" true; step "a suite" cat passing.log; step "a second suite" cat passing.log; finish 0|6 passed, 0 failed|0|test.sh: a suite: 3 passed, 0 failed
a failing suite|step "a suite" cat passing.log; step "a failing suite" sh -c "cat failing.log; exit 8"; step "never run" cat passing.log; finish 0|5 passed, 1 failed|8|the-failure'"'"'s-own-output
a failing build|step "a build" sh -c "echo FAILED: app/main.cpp.o; echo main.cpp:3: error: the-error; exit 1"; finish 0|0 passed, 1 failed|1|main.cpp:3: error: the-error
nothing left|step "a suite" cat passing.log; step "nothing left running" nothing_left_running; finish 0|4 passed, 0 failed|0|test.sh: nothing left running: 1 passed, 0 failed
a process left|step "a leaver" sh -c "sleep 300 & echo \$! >leaver.pid"; step "nothing left running" nothing_left_running; finish 0|0 passed, 1 failed|1|sleep 300
'
echo "$cases" | while IFS='|' read -r name steps last zero shown; do
  [ -n "$name" ] || continue
  run "$steps"
  [ "$(last_line)" = "$last" ] || fail "$name: last line '$(last_line)', not '$last'"
  if [ "$zero" = 0 ]; then
    [ "$status" -eq 0 ] || fail "$name: status $status"
  else
    [ "$status" -eq "$zero" ] || fail "$name: status $status, not $zero"
  fi
  grep -qF -- "$shown" "$work/out" || fail "$name: the terminal does not show '$shown'"
  grep -q "^test.sh: .*: starting$" "$work/out" || fail "$name: no step said it starts"
  # Bar those naming the test's own long temporary paths.
  if awk 'length > 80' "$work/out" | grep -v "$work" | grep -q .; then
    fail "$name: lines wider than 80 columns: $(awk 'length > 80' "$work/out")"
  fi
  if [ -f "$work/leaver.pid" ]; then
    leaver=$(cat "$work/leaver.pid")
    rm -f "$work/leaver.pid"
    # The check ends what it found, so the test leaves nothing either.
    # Ended, or ended and not yet reaped (a zombie).
    state=$(sed 's/^.*) \([A-Za-z]\).*/\1/' "/proc/$leaver/stat" 2>/dev/null || echo gone)
    if [ "$state" != gone ] && [ "$state" != Z ]; then
      fail "$name: the process left running was not ended"
      kill "$leaver"
    fi
  fi
  echo "$failures" >"$work/failures"
done
failures=$(cat "$work/failures")

# A step that runs on says how far it is: this one ends once the terminal has
# shown its progress.
export STEPS_PROGRESS_EVERY=1
run 'step "a long step" sh -c "echo the-last-line; until grep -q \"a long step: [0-9]* s, the-last-line\" out; do sleep 0.1; done"; finish 0'
[ "$status" -eq 0 ] || fail "long step: status $status"
grep -q "^test.sh: a long step: [0-9]* s, the-last-line$" "$work/out" || fail "long step: no progress line"

[ "$failures" -eq 0 ] || { cat "$work/out"; exit 1; }
echo "the test command's steps report as expected"

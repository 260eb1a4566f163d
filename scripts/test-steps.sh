#!/bin/sh
# Steps of a long test command, sourced by scripts/test.sh: each step says
# what it starts, writes its whole output to a log of its own, says how far it
# is at least every 10 s, and ends with its suite's summary (and, when
# something failed, that failure's own output). `finish` prints the sum of
# every suite as the last line, "N passed, N failed", and exits.
#   steps_begin LOG_DIR    before the first step
#   step NAME COMMAND...   one step; the first that fails ends the command
#   step "nothing left running" nothing_left_running
#                          fails if the run left a process running
#   finish STATUS

steps_begin() {  # LOG_DIR
  logs=$1
  mkdir -p "$logs"
  rm -f "$logs"/*.log "$logs"/*.status
  echo "test.sh: each step's whole output goes to a log of its own in $logs/"
  # Every process the command starts, and every process those start, carries
  # this mark in its environment: what still runs with it at the end was left
  # behind by this run (nothing else on the machine has it).
  MINDPEEK_TEST_RUN="$$.$(date +%s)"
  export MINDPEEK_TEST_RUN
  # When the run began, in the kernel's clock ticks since boot (as
  # /proc/PID/stat gives each process's start).
  run_started=$(sed 's/^.*) //' /proc/$$/stat | cut -d ' ' -f 20)
  step_pid=""
  trap 'echo "test.sh: interrupted"; [ -z "$step_pid" ] || kill "$step_pid" 2>/dev/null; finish 130' \
    INT TERM
}

passed=0
failed=0
steps=0
# What one line of the terminal holds.
width=80
# Seconds between two lines of progress of a running step.
progress_every=${STEPS_PROGRESS_EVERY:-10}

# The last line, the sum of the whole run; then the status.
finish() {  # STATUS
  echo "$passed passed, $failed failed"
  exit "$1"
}

# The tests a log's ctest runs counted: "PASSED FAILED", summed over each
# summary line in it ("100% tests passed, 0 tests failed out of 250").
counted() {  # LOG
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' "$1" |
    awk '{ failed += $1; total += $2 } END { print total - failed, failed + 0 }'
}

# How far a running step is: the tests done in its current ctest run, or its
# last line.
progress() {  # LOG
  awk -v width="$width" '
    /^Test project / { done = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { done++; split($1, n, "/"); of = n[2] }
    NF { last = $0 }
    END {
      if (done > 0) print done " of " of " tests done"
      else print substr(last, 1, width)
    }
  ' "$1"
}

# The output of each test that did not pass, as ctest's --output-on-failure
# left it in LOG: its result line and what follows up to the next test.
failures() {  # LOG
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { show = ($0 !~ / Passed / && $0 !~ /Skipped/) }
    /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ { show = 0 }
    show { print }
    /^The following tests FAILED:/ { tail = 1 }
    tail { print }
  ' "$1"
}

# Runs one step with its output in a log of its own, and reports it.
step() {  # NAME COMMAND...
  name=$1
  shift
  steps=$((steps + 1))
  log="$logs/$(printf '%02d' "$steps")-$(printf '%s' "$name" | tr -c 'A-Za-z0-9.' '-' | tr -s '-' |
    sed 's/-$//').log"
  echo "test.sh: $name: starting"
  started=$(date +%s)
  told=$started
  rm -f "$log.status"
  {
    status=0
    "$@" || status=$?
    echo "$status" >"$log.status"
  } >"$log" 2>&1 </dev/null &
  step_pid=$!
  while [ ! -s "$log.status" ]; do
    sleep 1
    now=$(date +%s)
    if [ $((now - told)) -ge "$progress_every" ]; then
      told=$now
      echo "test.sh: $name: $((now - started)) s, $(progress "$log")" | cut -c 1-"$width"
    fi
  done
  wait
  step_pid=""
  status=$(cat "$log.status")
  rm -f "$log.status"
  took=$(($(date +%s) - started))
  set -- $(counted "$log")
  step_passed=$1 step_failed=$2
  if [ "$status" -ne 0 ] && [ "$step_failed" -eq 0 ]; then
    # A step that failed outside any test (a build, a script) is one failure.
    step_failed=1
  fi
  passed=$((passed + step_passed))
  failed=$((failed + step_failed))
  if [ $((step_passed + step_failed)) -gt 0 ]; then
    result="$step_passed passed, $step_failed failed"
  else
    result="done"
  fi
  if [ "$status" -eq 0 ]; then
    echo "test.sh: $name: $result ($took s)"
    return 0
  fi
  echo "test.sh: $name: FAILED, status $status ($took s); the whole output is in $log"
  if grep -qE '^ *[0-9]+/[0-9]+ Test +#[0-9]+:' "$log"; then
    failures "$log"
  elif grep -q '^FAILED: ' "$log"; then
    # A build: from the first target that failed.
    sed -n '/^FAILED: /,$p' "$log" | head -n 60
  else
    tail -n 40 "$log"
  fi
  finish "$status"
}

# The processes this run started that still run: "PID COMMAND" each, but for
# this shell and what it runs to ask. Only processes younger than the run are
# looked at, and of those only whether the run's mark is in their environment.
left_running() {
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [ "$pid" = "$$" ] && continue
    # shellcheck disable=SC2046
    set -- $(sed 's/^.*) //' "$proc/stat" 2>/dev/null)
    [ $# -ge 20 ] && [ "${20}" -ge "$run_started" ] || continue
    # An ended process that nobody has reaped is gone all the same.
    [ "$1" != Z ] || continue
    grep -qzx "MINDPEEK_TEST_RUN=$MINDPEEK_TEST_RUN" "$proc/environ" 2>/dev/null || continue
    # Skip this shell's own children (the pipelines of this very check).
    ancestor=$2
    while [ "$ancestor" -gt 1 ] && [ "$ancestor" != "$$" ]; do
      ancestor=$(sed 's/^.*) [A-Za-z] \([0-9]*\) .*/\1/' "/proc/$ancestor/stat" 2>/dev/null || echo 1)
    done
    [ "$ancestor" = "$$" ] && continue
    echo "$pid $(tr '\0' ' ' 2>/dev/null <"$proc/cmdline")"
  done
}

# Whether the run left anything running. The last servers of a test may take a
# moment to go after it ends; what still runs after 5 s was left behind, is
# listed and ended.
nothing_left_running() {
  waited=0
  left=$(left_running)
  while [ -n "$left" ] && [ "$waited" -lt 5 ]; do
    sleep 1
    waited=$((waited + 1))
    left=$(left_running)
  done
  if [ -z "$left" ]; then
    echo "100% tests passed, 0 tests failed out of 1"
    return 0
  fi
  echo "The run left these processes running (now ended):"
  echo "$left"
  echo "$left" | while read -r pid _; do kill "$pid" 2>/dev/null || true; done
  echo "0% tests passed, 1 tests failed out of 1"
  return 1
}


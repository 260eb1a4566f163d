#!/bin/sh
# Memory running out at every point of a start: the program run under an
# allocator that fails from the N-th call on (failing_malloc.c), N growing by
# about an eighth each time from 1 to where it plays, on an X server of its
# own. Each outcome is one of: "line" (status 1 and one line starting with
# "mindpeek: "), "plays" (its window shown, and SIGTERM ends it), or a fault:
# a crash (with the frame it crashed in, from gdb), an abort, several lines,
# a hang that SIGTERM does not end. Crashes inside libraries that do not
# check their allocations are theirs: they are listed, not worked around.
# Usage: sh tests/faults/allocation_sweep.sh BUILD_DIR [WIDTHxHEIGHT] [DPI]
# It prints one line per N and a summary; status 1 if any fault is in the
# program's own code (a frame in the mindpeek binary).
set -u
build=$1 size=${2:-1280x800} dpi=${3:-}
program=$(cd "$build" && pwd)/app/mindpeek
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/failing_malloc.so" "$(dirname "$0")/failing_malloc.c" || exit 2
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.05; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
[ -n "$dpi" ] && echo "Xft.dpi: $dpi" | xrdb -merge
# Alive and not yet a zombie waiting for its status.
running() {
  [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]
}
ours=0
n=1
while :; do
  env LD_PRELOAD="$work/failing_malloc.so" MINDPEEK_FAIL_FROM=$n "$program" \
    >"$work/out" 2>"$work/err" &
  pid=$!
  # Up to 3 s for it to end or show its window.
  outcome=
  for _ in $(seq 60); do
    if ! running "$pid"; then break; fi
    if xwininfo -name Mindpeek >/dev/null 2>&1; then outcome=plays; break; fi
    sleep 0.05
  done
  if running "$pid"; then
    kill -TERM "$pid"
    for _ in $(seq 20); do running "$pid" || break; sleep 0.05; done
    if running "$pid"; then
      kill -KILL "$pid"
      outcome="FAULT: still running a second after SIGTERM"
    elif [ -z "$outcome" ]; then
      outcome="FAULT: no window and no line after 3 s"
    fi
  fi
  wait "$pid"
  status=$?
  lines=$(grep -c '' "$work/err")
  if [ -z "$outcome" ]; then
    if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && grep -q '^mindpeek: ' "$work/err"; then
      outcome="line: $(cat "$work/err")"
    elif [ "$status" -gt 128 ]; then
      # The allocator is the program's only, not gdb's.
      where=$(timeout 120 gdb -q -batch -ex "set startup-with-shell off" \
        -ex "set environment LD_PRELOAD=$work/failing_malloc.so" \
        -ex "set environment MINDPEEK_FAIL_FROM=$n" -ex run -ex "bt 12" "$program" 2>/dev/null \
        </dev/null | grep '^#[0-9]' | grep -v ' in \(raise\|abort\|__pthread_kill\|__GI_\)' | head -n 3 |
        sed 's/  */ /g; s/0x[0-9a-f]* in //' | tr '\n' ' ')
      outcome="FAULT: signal $((status - 128)) in ${where:-?}"
      # The program's own code is in these namespaces and in main.
      case ${where%%#[1-9]*} in
        *forms::* | *app::* | *assets::* | *screens::* | *table::* | *" main ("*)
          ours=$((ours + 1))
          outcome="$outcome (the program's own)"
          ;;
      esac
    else
      outcome="FAULT: status $status, $lines lines: $(head -c 300 "$work/err" | tr '\n' '|')"
      ours=$((ours + 1))
    fi
  fi
  echo "$n: $outcome"
  [ "$outcome" = plays ] && break
  n=$((n + n / 8 + 1))
done
echo "faults in the program's own code: $ours"
[ "$ours" -eq 0 ]

#!/bin/sh
# Start-up of the Windows program against a bare WS_POPUP window
# (bench/yardstick_popup.cpp), both under wine on an Xvfb of our own, in one
# run, alternating, with one wine server kept warm for every start:
#   sh bench/win32_startup.sh [BUILD_DIR] [RUNS] [WIDTHxHEIGHT]
# BUILD_DIR is the desktop build, for the watcher (bench/xwatch.cpp). The two
# Windows programs are cross-built into MINDPEEK_WIN32_BENCH_BUILD
# (build-win32-bench at the top of the tree by default); the wine prefix is made for this run and
# removed after. Start-up is exec of wine to the window fully on screen.
# Prints medians, and the median of the ratios of the two starts of each
# round, which holds when the machine's speed drifts during the run.
set -eu
here=$(dirname "$0")
. "$here/paths.sh"
build=$(build_folder "${1:-}") || exit 1
runs=${2:-9}
size=${3:-1920x1080}
watch="$build/bench/xwatch"
[ -x "$watch" ] || { echo "win32_startup.sh: no $watch (build the desktop program first)" >&2; exit 1; }
. "$here/on_x_server.sh"
. "$here/median.sh"
. "$top/tests/win32/wine.sh"
on_x_server "${size}x24" "$@"

win32=$(realpath -m "${MINDPEEK_WIN32_BENCH_BUILD:-$top/build-win32-bench}")
win32_configure "$win32" -DMINDPEEK_TESTS=OFF -DMINDPEEK_BENCH=ON >/dev/null
cmake --build "$win32" --target mindpeek yardstick_popup >/dev/null

settle=${MINDPEEK_BENCH_SETTLE_MS:+--settle $MINDPEEK_BENCH_SETTLE_MS}
work=$(mktemp -d)
# The wine server comes after the X server, whose display it makes its
# desktop on.
wine_prefix "$work"

run() {  # name mode -> one line of key=value
  case $1 in
    popup) "$watch" "$2" $settle --title Yardstick --probes "$work/$1.probes" -- wine "$win32/bench/yardstick_popup.exe" ;;
    mindpeek) "$watch" "$2" $settle --title Mindpeek --probes "$work/$1.probes" -- wine "$win32/app/mindpeek.exe" ;;
  esac
}

for p in popup mindpeek; do run $p learn >/dev/null; done
i=0
while [ $i -lt "$runs" ]; do
  # Each program goes first every other time.
  if [ $((i % 2)) -eq 0 ]; then order="popup mindpeek"; else order="mindpeek popup"; fi
  for p in $order; do echo "$p round=$i $(run $p start)" >>"$work/results"; done
  i=$((i + 1))
done

echo "screen ${size}x24 under wine $(wine --version 2>/dev/null), $runs runs each, $(nproc) cores"
printf '%-10s %12s %12s\n' program startup_ms mapped_ms
for p in popup mindpeek; do
  printf '%-10s %12s %12s\n' $p "$(median $p startup_ms)" "$(median $p mapped_ms)"
done
awk -v m="$(median mindpeek startup_ms)" -v t="$(median popup startup_ms)" \
  'BEGIN {printf "start-up: mindpeek / bare WS_POPUP window = %.2f (target <= 1.1)\n", m / t}'
# The ratio within each round, then their median.
awk '{ for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
       t[f["round"], $1] = f["startup_ms"]; rounds[f["round"]] = 1 }
     END { n = 0
           for (r in rounds) ratio[++n] = t[r, "mindpeek"] / t[r, "popup"]
           for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
             if (ratio[j] < ratio[i]) { x = ratio[i]; ratio[i] = ratio[j]; ratio[j] = x }
           m = (n % 2) ? ratio[(n + 1) / 2] : (ratio[n / 2] + ratio[n / 2 + 1]) / 2
           printf "start-up, round by round: median of %d ratios = %.2f (from %.2f to %.2f)\n", n, m, ratio[1], ratio[n] }' \
  "$work/results"

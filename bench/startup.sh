#!/bin/sh
# Start-up time and peak memory of Mindpeek against the two yardsticks, in one
# run, alternating, under an Xvfb of our own:
#   sh bench/startup.sh [BUILD_DIR] [RUNS] [OTHER_MINDPEEK] [WIDTHxHEIGHT]
# Start-up is exec to the intro fully on screen (the watcher polls the X
# server for the window and its learned pixels every millisecond); memory is
# VmHWM half a second after that. Prints medians and Mindpeek's ratios (to
# the bare window and to the text yardstick).
# OTHER_MINDPEEK, another build's binary, takes its turns in the same run, as
# "other", to compare a change with what came before it ("" for none). The
# screen is 1920x1080 unless the size or MINDPEEK_BENCH_SCREEN (WxHxDEPTH)
# says otherwise.
set -eu
here=$(dirname "$0")
. "$here/paths.sh"
build=$(build_folder "${1:-}") || exit 1
runs=${2:-7}
other=${3:+$(realpath "$3")}
screen=${4:+${4}x24}
screen=${screen:-${MINDPEEK_BENCH_SCREEN:-1920x1080x24}}
watch="$build/bench/xwatch"
. "$here/on_x_server.sh"
. "$here/median.sh"
on_x_server "$screen" "$@"
settle=${MINDPEEK_BENCH_SETTLE_MS:+--settle $MINDPEEK_BENCH_SETTLE_MS}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # name mode -> one line of key=value
  case $1 in
    bare) "$watch" "$2" $settle --title Yardstick --probes "$work/$1.probes" -- "$build/bench/yardstick_window" Yardstick ;;
    text) "$watch" "$2" $settle --title Yardstick --probes "$work/$1.probes" -- "$build/bench/yardstick_text" Yardstick ;;
    mindpeek) "$watch" "$2" $settle --title Mindpeek --probes "$work/$1.probes" -- "$build/app/mindpeek" ;;
    other) "$watch" "$2" $settle --title Mindpeek --probes "$work/$1.probes" -- "$other" ;;
  esac
}

programs="bare text mindpeek${other:+ other}"
for p in $programs; do run $p learn >/dev/null; done
i=0
while [ $i -lt "$runs" ]; do
  # Rotate the order so that no program always runs first.
  order=$(echo $programs | awk -v i=$i '{for (k = 0; k < NF; k++) printf "%s ", $((i + k) % NF + 1)}')
  for p in $order; do echo "$p $(run $p start)" >>"$work/results"; done
  i=$((i + 1))
done

echo "screen $screen, $runs runs each, $(nproc) cores"
printf '%-10s %12s %12s\n' program startup_ms vmhwm_kb
for p in $programs; do
  printf '%-10s %12s %12s\n' $p "$(median $p startup_ms)" "$(median $p vmhwm_kb)"
done
awk -v m="$(median mindpeek startup_ms)" -v t="$(median bare startup_ms)" \
  'BEGIN {printf "start-up: mindpeek / bare window = %.2f (target <= 1.1)\n", m / t}'
awk -v m="$(median mindpeek startup_ms)" -v t="$(median text startup_ms)" \
  'BEGIN {printf "start-up: mindpeek / text yardstick = %.2f (target <= 1.05)\n", m / t}'
awk -v m="$(median mindpeek vmhwm_kb)" -v t="$(median text vmhwm_kb)" \
  'BEGIN {printf "peak RSS: mindpeek / text yardstick = %.2f (target <= 1.05)\n", m / t}'
if [ -n "$other" ]; then
  awk -v m="$(median other startup_ms)" -v t="$(median bare startup_ms)" \
    'BEGIN {printf "start-up: other / bare window = %.2f\n", m / t}'
  awk -v m="$(median other startup_ms)" -v t="$(median text startup_ms)" \
    'BEGIN {printf "start-up: other / text yardstick = %.2f\n", m / t}'
  awk -v m="$(median other vmhwm_kb)" -v t="$(median text vmhwm_kb)" \
    'BEGIN {printf "peak RSS: other / text yardstick = %.2f\n", m / t}'
fi

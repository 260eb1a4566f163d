#!/bin/sh
# A storm of input on the table, then Escape: how long Escape takes to end
# Mindpeek and the most memory it held, against its memory on the intro, under
# an Xvfb of our own:
#   sh bench/storm.sh [BUILD_DIR] [PROGRAM]
# PROGRAM (the build's own by default) may be another build's binary, to
# compare. Storms of clicks on a teleporter and of presses of Enter (which
# the table ignores): of each size in MINDPEEK_BENCH_STORM (20 000 and 40 000
# by default) sent while the program runs, and of the last size waiting whole
# while it is stopped. The targets: Escape ends it, with status 0, within 5 s,
# and the peak stays within 1.5 x the intro's memory.
set -eu
. "$(dirname "$0")/paths.sh"
build=$(build_folder "${1:-}") || exit 1
program=$(realpath "${2:-$build/app/mindpeek}")
settle=${MINDPEEK_BENCH_SETTLE_MS:+--settle $MINDPEEK_BENCH_SETTLE_MS}
echo "screen ${MINDPEEK_BENCH_SCREEN:-1920x1080x24}, $(nproc) cores, $program"
printf '%-28s %s\n' storm result
storm() {  # xwatch's storm options -> one line of figures
  # shellcheck disable=SC2086 # $settle is two words or none
  result=$("$build/bench/xwatch" storm $settle "$@" -- "$program" || true)
  peak=$(echo "$result" | sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p')
  intro=$(echo "$result" | sed -n 's/.*intro_rss_kb=\([0-9]*\).*/\1/p')
  ratio=$(awk -v p="$peak" -v i="$intro" 'BEGIN {if (i > 0) printf "%.2f", p / i}')
  printf '%-28s %s peak/intro=%s\n' "$*" "$result" "$ratio"
}

sizes=${MINDPEEK_BENCH_STORM:-20000 40000}
for kind in clicks keys; do
  for n in $sizes; do storm --$kind "$n"; done
  storm --$kind "$n" --queued
done

#!/bin/sh
# The screen changes against the full frame and the floor at every screen
# size, one run of screen_bench (with its own two Xvfbs) per size:
#   sh bench/screens.sh [BUILD_DIR] [WIDTHxHEIGHT ...]
# Without sizes: 800x600 1366x768 1920x1080 2560x1440 3840x2160. Further
# benchmark flags go in MINDPEEK_BENCH_FLAGS (e.g. --benchmark_repetitions=9);
# MINDPEEK_BENCH_DPI makes the desktop name that DPI (192: scale 2).
set -eu
. "$(dirname "$0")/paths.sh"
build=$(build_folder "${1:-}") || exit 1
[ $# -gt 0 ] && shift
sizes=${*:-800x600 1366x768 1920x1080 2560x1440 3840x2160}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for size in $sizes; do
  # shellcheck disable=SC2086 # the flags are words
  if ! "$build/bench/screen_bench" --screen="$size" ${MINDPEEK_BENCH_DPI:+--dpi="$MINDPEEK_BENCH_DPI"} \
    --benchmark_color=false \
    ${MINDPEEK_BENCH_FLAGS:-} >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  sed -n '/^screen /,$p' "$log"
done

#!/bin/sh
# CPU used while Mindpeek waits on each of its three screens, under an Xvfb of
# our own: the watcher drives it (Enter, the three teleporters, Escape) and
# reads utime + stime from /proc/PID/stat over SECONDS on each screen.
#   sh bench/idle.sh [BUILD_DIR] [SECONDS]
# The target is at most one clock tick per screen in 10 s.
set -eu
. "$(dirname "$0")/paths.sh"
build=$(build_folder "${1:-}") || exit 1
seconds=${2:-10}
settle=${MINDPEEK_BENCH_SETTLE_MS:+--settle $MINDPEEK_BENCH_SETTLE_MS}
echo "clock ticks in ${seconds} s on each screen ($(getconf CLK_TCK) a second), $(nproc) cores:"
"$build/bench/xwatch" tour $settle --seconds "$seconds" -- "$build/app/mindpeek"

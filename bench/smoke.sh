#!/bin/sh
# Proves that every benchmark still runs, briefly; never fails on a time.
#   sh bench/smoke.sh BUILD_DIR
set -eu
here=$(dirname "$0")
. "$here/paths.sh"
build=$(build_folder "$1") || exit 1
export MINDPEEK_BENCH_SETTLE_MS=150
"$build/bench/table_bench" --benchmark_min_time=0.01 >/dev/null
MINDPEEK_BENCH_FLAGS="--benchmark_min_time=0.01 --benchmark_repetitions=1" sh "$here/screens.sh" "$build" 800x600 >/dev/null
sh "$here/startup.sh" "$build" 1 >/dev/null
sh "$here/idle.sh" "$build" 0.2 >/dev/null
MINDPEEK_BENCH_STORM=500 sh "$here/storm.sh" "$build" >/dev/null
"$build/bench/desktop_startup" 1 NoWindowManager >/dev/null
# The Wayland window's: its screen changes on sway, and its start beside the
# bare wl_shm window there.
"$build/bench/wayland_screen_bench" 640x400 2 >/dev/null
"$build/bench/desktop_startup" 1 SwayWayland >/dev/null
echo "every benchmark ran"

#!/bin/sh
# Screenshots of the three screens with a fixed seed, for comparing two builds
# pixel for pixel:
#   sh bench/screenshots.sh BUILD_DIR OUT_DIR [PROGRAM]
# PROGRAM defaults to BUILD_DIR/app/mindpeek; the watcher and the fixed clock
# come from BUILD_DIR/bench. Writes OUT_DIR/intro.ppm, table.ppm, reveal.ppm.
set -eu
here=$(dirname "$0")
build=$1
out=$2
program=${3:-$build/app/mindpeek}
. "$here/xvfb.sh"
settle=${MINDPEEK_BENCH_SETTLE_MS:+--settle $MINDPEEK_BENCH_SETTLE_MS}
start_xvfb "${MINDPEEK_BENCH_SCREEN:-1920x1080x24}"
mkdir -p "$out"
LD_PRELOAD="$(cd "$build/bench" && pwd)/libfixed_clock.so" \
  "$build/bench/xwatch" tour $settle --title Mindpeek --out "$out" -- "$program"

#!/bin/sh
# Screenshots of the three screens, from one round played on a private Xvfb
# (tests/e2e/screenshots.cpp):
#   sh scripts/screenshots.sh
#       builds the program and writes docs/intro.png, docs/table.png and
#       docs/reveal.png at 1280 x 800;
#   sh scripts/screenshots.sh OUT_DIR [PROGRAM]
#       writes OUT_DIR/intro.png, table.png and reveal.png of PROGRAM (this
#       build's by default, or another build's binary) with the clocks that
#       seed the table fixed (bench/fixed_clock.cpp), at the size of
#       MINDPEEK_BENCH_SCREEN (WxHx24, 1920x1080x24 by default): two builds'
#       files then compare byte for byte.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=ON
if [ $# -eq 0 ]; then
  cmake --build build --target mindpeek mindpeek_screenshots
  mkdir -p docs
  build/tests/e2e/mindpeek_screenshots docs
  exit 0
fi
out=$1
program=$(realpath "${2:-build/app/mindpeek}")
cmake --build build --target mindpeek mindpeek_screenshots fixed_clock
mkdir -p "$out"
MINDPEEK_E2E_LAUNCH="env LD_PRELOAD='$(realpath build/bench/libfixed_clock.so)' '$program'" \
  build/tests/e2e/mindpeek_screenshots --screen "${MINDPEEK_BENCH_SCREEN:-1920x1080x24}" "$out"

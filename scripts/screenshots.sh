#!/bin/sh
# Screenshots of the three screens, from one round played on a private Xvfb
# (tests/e2e/screenshots.cpp), with the clocks that seed the table fixed
# (bench/fixed_clock.cpp): the same program writes the same bytes.
#   sh scripts/screenshots.sh
#       builds the program (in build-screenshots/) and writes docs/intro.png,
#       docs/table.png and docs/reveal.png at 1280 x 800;
#   sh scripts/screenshots.sh OUT_DIR [PROGRAM]
#       writes OUT_DIR/intro.png, table.png and reveal.png of PROGRAM (this
#       build's by default, or another build's binary) at the size of
#       MINDPEEK_BENCH_SCREEN (WxHx24, 1920x1080x24 by default): two builds'
#       files then compare byte for byte.
#   sh scripts/screenshots.sh --dpi DPI OUT_DIR [PROGRAM]
#       the same on a desktop that names DPI (Xft.dpi; 192 is a scale of 2,
#       which the program lowers where the layout would not fit the screen
#       at it).
# It installs only what it needs: the packages of the "screenshots" role.
set -eu
cd "$(dirname "$0")/.."
dpi=
if [ "${1:-}" = --dpi ]; then
  case ${2:-} in
    '' | *[!0-9]*) echo "screenshots.sh: --dpi takes a whole number of dots per inch" >&2; exit 2 ;;
  esac
  [ $# -ge 3 ] || { echo "usage: sh scripts/screenshots.sh --dpi DPI OUT_DIR [PROGRAM]" >&2; exit 2; }
  dpi="--dpi $2"
  shift 2
fi
sh scripts/setup.sh screenshots
build=build-screenshots
mkdir -p "$build"
log=$build/screenshots-build.log
echo "screenshots.sh: building the program and the screenshot tool in $build/ (log: $log)"
{ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=ON \
  -DMINDPEEK_BENCH=ON && cmake --build "$build" --target mindpeek mindpeek_screenshots fixed_clock; } \
  >"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }

# The launch command is a line of sh: each path goes in quoted, whatever it
# holds.
quoted() {  # TEXT
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
if [ $# -eq 0 ]; then
  out=docs
  program=$build/app/mindpeek
  screen=
else
  out=$1
  program=${2:-$build/app/mindpeek}
  screen="--screen ${MINDPEEK_BENCH_SCREEN:-1920x1080x24}"
fi
program=$(realpath "$program")
clock=$(realpath "$build/bench/libfixed_clock.so")
mkdir -p "$out"
# shellcheck disable=SC2086
MINDPEEK_E2E_LAUNCH="env LD_PRELOAD=$(quoted "$clock") $(quoted "$program")" \
  "$build/tests/e2e/mindpeek_screenshots" $dpi $screen "$out"

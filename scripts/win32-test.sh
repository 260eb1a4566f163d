#!/bin/sh
# Cross-builds the Windows program and its unit tests with MinGW-w64 and runs
# the tests under wine, in a wine prefix made for this run and removed after.
# Usage: sh scripts/win32-test.sh [ctest arguments...]
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=ON -DMINDPEEK_BENCH=OFF
cmake --build build-win32

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The unit tests open no window; a desktop's display would only show wine's
# set-up dialogs. Mono and Gecko would be offered for download: the program
# needs neither.
unset DISPLAY WAYLAND_DISPLAY
if ! WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >"$scratch/wineboot.log" 2>&1; then
  cat "$scratch/wineboot.log" >&2
  exit 1
fi
ctest --test-dir build-win32 --output-on-failure -j "$jobs" "$@"

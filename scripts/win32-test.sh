#!/bin/sh
# Cross-builds the Windows program and its unit tests with MinGW-w64 and runs
# the tests under wine, in a wine prefix made for this run and removed after.
# When the desktop build (build/, or MINDPEEK_E2E_BUILD) has the end-to-end
# tests, they are run once more against mindpeek.exe under wine.
# Usage: sh scripts/win32-test.sh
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
# The unit tests only: end-to-end tests that land in this build (the
# browser's) test nothing of Windows, and the desktop build runs them.
ctest --test-dir build-win32 --output-on-failure -j "$jobs" -L unit

# One at a time: wine sends the keyboard to the foreground window of its one
# desktop, so two programs under the same wine server would take each other's
# key presses.
# The wine server of the unit tests made its desktop without a display; the
# programs under test need one made on theirs.
e2e_build=${MINDPEEK_E2E_BUILD:-build}
if [ -x "$e2e_build/tests/e2e/mindpeek_e2e" ]; then
  wineserver -k 2>/dev/null || true
  MINDPEEK_E2E_LAUNCH="wine $PWD/build-win32/app/mindpeek.exe" \
    ctest --test-dir "$e2e_build" --output-on-failure -j 1 -L e2e
else
  echo "win32-test.sh: no end-to-end tests in $e2e_build/ (build the desktop program first)"
fi

#!/bin/sh
# Cross-builds the Windows program and its unit tests with MinGW-w64 and runs
# the tests under wine, in a wine prefix made for this run and removed after;
# they include making the Windows download (the zip) and unpacking it. When
# the desktop build (build/, or MINDPEEK_E2E_BUILD) has the end-to-end tests,
# they are run once more against mindpeek.exe, as unpacked from the zip.
# Usage: sh scripts/win32-test.sh
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=ON -DMINDPEEK_BENCH=OFF
cmake --build build-win32

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all
mkdir "$WINEPREFIX"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The unit tests open no window; a desktop's display would only show wine's
# set-up dialogs.
unset DISPLAY WAYLAND_DISPLAY
# A wine server that stays up for the unit tests: wine's own services start
# once, here, and not from inside a test, whose output pipe they would inherit
# and keep open (CTest would wait for them). Mono and Gecko would be offered
# for download: the program needs neither.
wineserver -p
if ! WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >"$scratch/wineboot.log" 2>&1; then
  cat "$scratch/wineboot.log" >&2
  exit 1
fi
# The unit tests only: end-to-end tests that land in this build (the
# browser's) test nothing of Windows, and the desktop build runs them. Now and
# then (a few times in ten thousand starts, most often on a young wine server)
# wine fails to start a test program at all: it ends within 10 ms, before the
# program prints its first line. A second try tells that apart from a failing
# test, which fails again.
ctest --test-dir build-win32 --output-on-failure -j "$jobs" -L unit --repeat until-pass:2

# The end-to-end tests, against mindpeek.exe. The unit tests' wine server
# made its desktop without a display, so it goes first: the programs under
# test need a desktop made on theirs. One test at a time: wine sends the
# keyboard to the foreground window of its one desktop, so two programs under
# the same wine server would take each other's key presses.
#
# Not run against it: what tests the desktop build's own files (the package,
# the browser site), the system calls of a Linux process (wine's are wine's),
# and the X server dying under the program (wine's X driver ends the program
# at once with status 1, but with Xlib's lines in place of the program's own).
# The runs without a display come last: they leave wine's server a desktop
# without one, which every later run under that server would find too.
e2e_build=${MINDPEEK_E2E_BUILD:-build}
if [ -x "$e2e_build/tests/e2e/mindpeek_e2e" ]; then
  wineserver -k 2>/dev/null || true
  wineserver -w
  set -- build-win32/tests/win32/zip/unpacked/mindpeek-*-windows-x86_64/mindpeek.exe
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "win32-test.sh: the unit tests left no unpacked zip with mindpeek.exe: $*" >&2
    exit 1
  fi
  export MINDPEEK_E2E_LAUNCH="wine '$PWD/$1'"
  # A fatal error shows a message box, which waits for a click: the test hook
  # closes it as soon as it is drawn, and wine logs the text it showed, which
  # the fault tests compare with the program's line on stderr.
  export MINDPEEK_TEST_CLOSE_ERROR_BOX=1 WINEDEBUG=-all,+msgbox
  not_windows='^(web_e2e|packaging[.]|Outside/|Faults/DisplayLost[.])'
  no_display='^Faults/NoDisplay[.]'
  ctest --test-dir "$e2e_build" --output-on-failure -j 1 -L e2e -E "$not_windows|$no_display"
  ctest --test-dir "$e2e_build" --output-on-failure -j 1 -L e2e -R "$no_display"
else
  echo "win32-test.sh: no end-to-end tests in $e2e_build/ (build the desktop program first)"
fi

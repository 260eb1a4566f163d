#!/bin/sh
# Cross-builds the Windows program and its unit tests with MinGW-w64 and runs
# the tests under wine, in a wine prefix made for this run and removed after;
# they include making the Windows download (the zip) and unpacking it. Then
# the end-to-end tests of the desktop build (build/, or MINDPEEK_E2E_BUILD)
# run once more against mindpeek.exe, as unpacked from the zip.
# Usage: sh scripts/win32-test.sh
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

# What the run needs, each missing part named in one line before anything is
# built.
missing() {
  echo "win32-test.sh: $1" >&2
  exit 1
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  missing "no MinGW-w64 compiler (sh scripts/setup.sh windows installs it)"
for tool in wine wineserver wineboot; do
  command -v "$tool" >/dev/null || missing "no $tool (sh scripts/setup.sh test installs wine)"
done
e2e_build=${MINDPEEK_E2E_BUILD:-build}
[ -x "$e2e_build/tests/e2e/mindpeek_e2e" ] ||
  missing "no end-to-end tests in $e2e_build/ (sh scripts/test.sh builds them)"

top=$PWD
. tests/win32/wine.sh
# The benchmarks left at their default, whatever an earlier configure set:
# they turn themselves off, as in a cross build configured with nothing but
# the toolchain file.
win32_configure build-win32 -DMINDPEEK_TESTS=ON -UMINDPEEK_BENCH
cmake --build build-win32

# The unit tests open no window; a desktop's display would only show wine's
# set-up dialogs. The wine server stays up for the unit tests: wine's own
# services start once, here, and not from inside a test, whose output pipe
# they would inherit and keep open (CTest would wait for them).
unset DISPLAY WAYLAND_DISPLAY
wine_prefix "$(mktemp -d)"
# Lucida Console, as Windows has it: the face that stands for it. Wine would
# take the fixed-pitch face it likes best among those installed (Liberation
# Mono where fonts-liberation2 is), and the end-to-end tests read the screen
# with the desktop build's face, DejaVu Sans Mono.
lucida_console() {  # FAMILY
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Lucida Console' /d "$1" /f \
    >/dev/null
}
lucida_console 'DejaVu Sans Mono'
# The unit tests only: end-to-end tests that land in this build (the
# browser's) test nothing of Windows, and the desktop build runs them. Now and
# then (a few times in ten thousand starts, most often on a young wine server)
# wine fails to start a test program at all: it ends within 10 ms, before the
# program prints its first line. A second try tells that apart from a failing
# test, which fails again.
ctest --test-dir build-win32 --no-tests=error --output-on-failure -j "$jobs" -L unit \
  --repeat until-pass:2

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
#
# The fault tests' fontconfig configurations do not decide wine's faces (it
# keeps every face it has met in its prefix, beside its own): the rows that
# end for want of a usable face run with a proportional face standing for
# Lucida Console, the rows that play with DejaVu Sans Mono.
#
# The runs without a display come last: they leave wine's server a desktop
# without one, which every later run under that server would find too.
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
# The desktop's scale under wine is the registry's DPI.
export MINDPEEK_E2E_SET_DPI="sh '$PWD/tests/win32/set_dpi.sh'"
# Wine tells its programs of no mode change made outside it: the mode rows
# change it as a Windows program does, under the same wine server.
export MINDPEEK_E2E_SET_MODE="wine '$PWD/build-win32/tests/win32/win32_set_mode.exe'"
# The end-to-end tests of the desktop build, each by its whole name, or a
# suite by its name and the "." or "/" after it. Every entry must name tests
# that exist, or the run fails: a renamed test never silently stops running
# here, or starts running where it must not. (CTest's names of a table's rows
# go on with "  # GetParam() = ...", which the entries leave out.)
e2e_tests=$(ctest --test-dir "$e2e_build" -N -L e2e | sed -n 's/^ *Test *#[0-9]*: //p' |
  sed 's/  # GetParam() = .*//')
selection() {  # ENTRY... -> a regular expression for ctest that names them
  regex=""
  for entry in "$@"; do
    case $entry in
      *. | */) found=$(printf '%s\n' "$e2e_tests" | awk -v p="$entry" 'index($0, p) == 1' | head -n 1)
        anchor="" ;;
      *) found=$(printf '%s\n' "$e2e_tests" | grep -Fx -- "$entry" || true)
        anchor="( |$)" ;;
    esac
    if [ -z "$found" ]; then
      echo "win32-test.sh: no end-to-end test $entry in $e2e_build/" >&2
      exit 1
    fi
    regex="$regex${regex:+|}^$(printf '%s' "$entry" | sed 's/[.]/[.]/g')$anchor"
  done
  printf '%s\n' "$regex"
}
not_windows=$(selection web_e2e packaging. Outside/ Faults/DisplayLost.)
# A mode set as a Windows program sets it stays the wine server's for every
# program after it, whatever that program's own screen: these rows come last
# among those with a display, and their server ends after them.
mode_change=$(selection NoWindowManager/ModeChange.)
no_face=$(selection Faults/Fonts.FallBackOrEndWithOneLine/NoFaceAtAll \
  Faults/Fonts.FallBackOrEndWithOneLine/OnlyAProportionalFace)
# The same fault in each language: each row waits for a wine server of its
# own, and allows for its start.
no_face_words=$(selection Faults/Fonts.NoUsableFaceIsSaidInThePersonsLanguage/)
no_display=$(selection Faults/NoDisplay.)
e2e() {  # CTEST_OPTION...
  ctest --test-dir "$e2e_build" --no-tests=error --output-on-failure -j 1 -L e2e "$@"
}

# The rows of a second that come first in a batch time the program, not
# wine's start: a fresh wine server starts wine's services and its desktop
# (explorer.exe) with its first program, which takes more than a second on a
# busy machine. Such a batch runs on a server kept up until the batch ends,
# with both started before it by a program that shows nothing, on no display
# (the rows have none) or, with "on_screen", on an X server of the rows'
# screen: wine keeps the screen of the one its desktop was made on. That X
# server (mindpeek_on_x_server) stays up while this script holds the pipe it
# reads, so that it goes with the script however the script ends.
batch_server() {  # [on_screen]
  wineserver -p
  if [ "${1:-}" != on_screen ]; then
    wine cmd /c exit </dev/null >/dev/null 2>&1
    return
  fi
  mkfifo "$wine_scratch/hold" "$wine_scratch/up"
  "$e2e_build/tests/e2e/mindpeek_on_x_server" --screen 1280x800x24 -- \
    sh -c 'wine cmd /c exit </dev/null >/dev/null 2>&1; echo up; cat >/dev/null' \
    <"$wine_scratch/hold" >"$wine_scratch/up" 2>/dev/null &
  desktop_screen=$!
  exec 8>"$wine_scratch/hold"
  read -r _ <"$wine_scratch/up"
}
end_batch_server() {
  if [ -n "${desktop_screen:-}" ]; then
    exec 8>&-
    wait "$desktop_screen"
    desktop_screen=
    rm -f "$wine_scratch/hold" "$wine_scratch/up"
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w
}

e2e -E "$not_windows|$mode_change|$no_face|$no_face_words|$no_display"
e2e -R "$mode_change"
# Each change of the registry through a wine server of its own, which then
# ends, so that the batch after it starts on a server of its own.
lucida_console 'DejaVu Sans'
wineserver -w
batch_server on_screen
e2e -R "$no_face"
end_batch_server
e2e -R "$no_face_words"
lucida_console 'DejaVu Sans Mono'
wineserver -w
batch_server
e2e -R "$no_display"
end_batch_server

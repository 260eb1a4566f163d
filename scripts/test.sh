#!/bin/sh
# Sets up, builds and runs every test: the unit and end-to-end tests in the
# build type a developer runs (RelWithDebInfo) and in the one the package ships
# (Release), the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz target, and the Windows program under
# wine. Warnings are errors throughout.
#
# Each step says what it starts, writes its whole output to a log of its own
# under build/test-logs/, says how far it is at least every 10 s, and ends
# with its suite's summary (and, when something failed, that failure's own
# output). The last line adds up every suite of the run: "N passed, N failed".
# The first step that fails ends the command, with a status that is not 0.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
. scripts/test-steps.sh
steps_begin build/test-logs

# In the environment too: the builds that tests and scripts below make of
# their own (the browser's, the fuzzer's, the Windows one) take it from there.
export MINDPEEK_WERROR=ON
# Each folder gets every part this command tests, whatever it was configured
# with before (by hand, or by a script that builds less).
everything="-DMINDPEEK_TESTS=ON -DMINDPEEK_BENCH=ON -DMINDPEEK_SANITIZE=OFF -DMINDPEEK_WERROR=ON"

# Fails with one line when a suite this command names has no tests in BUILD.
has_suites() {  # BUILD LABEL...
  build=$1
  shift
  for label in "$@"; do
    count=$(ctest --test-dir "$build" --no-tests=error -N -L "^$label\$" | sed -n 's/^Total Tests: //p')
    if [ "${count:-0}" -eq 0 ]; then
      echo "test.sh: $build/ has no $label tests" >&2
      return 1
    fi
  done
}

configure_and_build() {  # BUILD CMAKE_OPTION...
  cmake -S . -B "$@" -G Ninja && cmake --build "$1"
}

# The desktop build: configured, built, and holding every suite it must.
desktop_build() {  # BUILD TYPE
  # shellcheck disable=SC2086
  configure_and_build "$1" -DCMAKE_BUILD_TYPE="$2" $everything &&
    has_suites "$1" unit e2e desktops leaks packaging bench-smoke
}

# A desktop build with every test: BUILD TYPE [CTEST_OPTION...]
desktop() {
  build=$1
  type=$2
  shift 2
  step "$build/: configure and build" desktop_build "$build" "$type"
  step "$build/: tests" ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$jobs" "$@"
}

step "set-up: the Debian packages of every role" sh scripts/setup.sh test

desktop build RelWithDebInfo
# The package's build type; its tests but the browser's, which builds a site
# of its own, the same whatever this build's type.
desktop build-release-test Release -E '^web_e2e$'

step "build-asan/: configure and build" configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DMINDPEEK_TESTS=ON -DMINDPEEK_SANITIZE=ON -DMINDPEEK_WERROR=ON
step "build-asan/: unit tests" \
  ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs" -L unit
# The hundred rounds under LeakSanitizer (the plain builds ran them under
# valgrind).
step "build-asan/: leak tests" \
  ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs" -L leaks

# frmMain under libFuzzer (a clang build of its own): the corpus, then a short
# fixed run.
step "fuzz" sh tests/fuzz/fuzz.sh

# The Windows program, cross-built: its unit tests under wine, then the
# end-to-end tests against it.
step "windows" sh scripts/win32-test.sh

step "nothing left running" nothing_left_running
finish 0

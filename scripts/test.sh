#!/bin/sh
# Sets up, builds and runs every test: the unit and end-to-end tests, then the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMINDPEEK_SANITIZE=ON
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
# The hundred rounds under LeakSanitizer (the plain build ran them under
# valgrind).
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L leaks

# frmMain under libFuzzer (a clang build of its own): the corpus, then a short
# fixed run.
sh tests/fuzz/fuzz.sh

# The Windows program, cross-built: its unit tests under wine, then the
# end-to-end tests against it.
sh scripts/win32-test.sh

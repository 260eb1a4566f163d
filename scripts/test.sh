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

# The Windows program, cross-built, and its unit tests under wine.
sh scripts/win32-test.sh

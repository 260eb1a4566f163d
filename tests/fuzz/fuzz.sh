#!/bin/sh
# Builds the fuzz target with clang in build-fuzz/ and runs its tests (the
# committed corpus, then a short fixed run). With arguments, runs the fuzz
# target with them instead, e.g.
#   sh tests/fuzz/fuzz.sh -max_total_time=3600 -fork=6 build-fuzz/tests/fuzz/found tests/fuzz/corpus
set -eu
cd "$(dirname "$0")/../.."
# Without Debian's fortified C library calls, which AddressSanitizer would
# not see into.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMINDPEEK_BENCH=OFF \
  -DMINDPEEK_DEBIAN_FLAGS=OFF >/dev/null
cmake --build build-fuzz --target mindpeek_fuzz
if [ "$#" -eq 0 ]; then
  exec ctest --test-dir build-fuzz --output-on-failure -L fuzz
fi
exec build-fuzz/tests/fuzz/mindpeek_fuzz "$@"

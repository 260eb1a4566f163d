#!/bin/sh
# Builds the fuzz target with clang in build-fuzz/ and runs its tests (the
# committed corpus, then a short fixed run). With arguments, runs the fuzz
# target with them instead, e.g.
#   sh tests/fuzz/fuzz.sh -max_total_time=3600 -fork=6 build-fuzz/tests/fuzz/found tests/fuzz/corpus
set -eu
cd "$(dirname "$0")/../.."
# Without clang's libFuzzer there is nothing to run: say so, in one line.
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
fuzzer=yes
clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || fuzzer=no
rm -rf "$probe"
if [ "$fuzzer" = no ]; then
  echo "fuzz.sh: clang++ cannot build a libFuzzer target (packages clang, libclang-rt-14-dev)" >&2
  exit 1
fi
# Without Debian's fortified C library calls, which AddressSanitizer would
# not see into.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMINDPEEK_TESTS=ON -DMINDPEEK_BENCH=OFF \
  -DMINDPEEK_DEBIAN_FLAGS=OFF >/dev/null
cmake --build build-fuzz --target mindpeek_fuzz
if [ "$#" -eq 0 ]; then
  exec ctest --test-dir build-fuzz --no-tests=error --output-on-failure -L fuzz
fi
exec build-fuzz/tests/fuzz/mindpeek_fuzz "$@"

#!/bin/sh
# Sets up, builds and starts the trick on this desktop. The program alone is
# built, in a folder of its own (build-play/): the test command's build/ keeps
# its tests.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh build
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=OFF \
  -DMINDPEEK_BENCH=OFF
cmake --build build-play --target mindpeek
exec build-play/app/mindpeek

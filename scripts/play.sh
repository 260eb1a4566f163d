#!/bin/sh
# Sets up, builds and starts the trick on this desktop.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=OFF -DMINDPEEK_BENCH=OFF
cmake --build build --target mindpeek
exec build/app/mindpeek

#!/bin/sh
# Builds the program and writes docs/intro.png, docs/table.png and
# docs/reveal.png by playing one round of it on a private Xvfb of 1280 x 800.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINDPEEK_TESTS=ON
cmake --build build --target mindpeek mindpeek_screenshots
mkdir -p docs
build/tests/e2e/mindpeek_screenshots docs

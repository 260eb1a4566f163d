#!/bin/sh
# Builds the browser version into one folder: BUILD_DIR/site (default
# build-web/site) holds the whole site: the page, mindpeek.js, mindpeek.wasm,
# the face, the pictures, the manifest, the icons and the service worker.
# BUILD_DIR/yardstick is the page the start is measured against.
# Usage: web-build.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-web}
sh scripts/setup.sh web
# Debian's emscripten finds its JavaScript tools through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMINDPEEK_TESTS=OFF \
  -DMINDPEEK_BENCH=OFF >/dev/null
cmake --build "$build" --target mindpeek mindpeek_site web_yardstick
echo "$build/site"

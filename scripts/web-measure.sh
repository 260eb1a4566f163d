#!/bin/sh
# Measures the browser build: the sizes of mindpeek.wasm and mindpeek.js, and
# the time from navigation to the intro drawn in headless Chromium.
# Usage: web-measure.sh [BUILD_DIR] [RUNS]   (defaults build-web, 15)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
case $build in /*) ;; *) build=$here/$build ;; esac
sh "$here/scripts/web-build.sh" "$build" >/dev/null
cd "$here/tests/web"
npm ci --no-audit --no-fund --loglevel=error
node measure.mjs "$build/site" "${2:-15}"

#!/bin/sh
# Measures the browser build: the size of every file of the site, and the time
# from navigation to the intro drawn in headless Chromium beside the yardstick
# page's (bench/web_yardstick.html), alternating, with their ratio; then the
# same time on a second visit with the network off.
# Usage: web-measure.sh [BUILD_DIR] [RUNS]   (defaults build-web, 15)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
case $build in /*) ;; *) build=$here/$build ;; esac
sh "$here/scripts/web-build.sh" "$build" >/dev/null
cd "$here/tests/web"
npm ci --no-audit --no-fund --loglevel=error
node measure.mjs "$build" "${2:-15}"

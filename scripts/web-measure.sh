#!/bin/sh
# Measures the browser build: the size of every file of the site, and the time
# from navigation to the intro drawn in headless Chromium beside the yardstick
# page's (bench/web_yardstick.html), alternating, with their ratio; then the
# same time on a second visit with the network off.
# Usage: web-measure.sh [BUILD_DIR] [RUNS]   (defaults build-web, 15)
set -eu
web_build_quiet=1
. "$(dirname "$0")/web-open.sh"
node measure.mjs "$build" "${2:-15}"

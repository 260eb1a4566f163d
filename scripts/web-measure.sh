#!/bin/sh
# Measures the browser build in Chromium, Firefox ESR and WebKitGTK: the size
# of every file of the site, the bytes and requests of a first visit, the time
# from navigation to the intro drawn beside the yardstick page's
# (bench/web_yardstick.html), alternating, with their ratio, and a first visit
# on a slow link with what the page shows (tests/web/measure.mjs).
# MINDPEEK_ENGINES (e.g. "firefox") measures only those.
# Usage: web-measure.sh [BUILD_DIR] [RUNS]   (defaults build-web, 9)
set -eu
web_build_quiet=1
. "$(dirname "$0")/web-open.sh"
node measure.mjs "$build" "${2:-9}"

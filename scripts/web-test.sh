#!/bin/sh
# Builds the browser version and runs its end-to-end tests in Debian's headless
# Chromium (playwright-core from npm, exactly as package-lock.json has it).
# Usage: web-test.sh [BUILD_DIR]   (default build-web)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-web}
case $build in /*) ;; *) build=$here/$build ;; esac
sh "$here/scripts/web-build.sh" "$build"
cd "$here/tests/web"
npm ci --no-audit --no-fund --loglevel=error
SITE_DIR=$build/site node --test e2e.test.mjs

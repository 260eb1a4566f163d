#!/bin/sh
# Serves the built site on 127.0.0.1 until stopped.
# Usage: web-serve.sh [SITE_DIR] [PORT]   (defaults build-web/site, 8080)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$here/build-web/site}
case $site in /*) ;; *) site=$(pwd)/$site ;; esac
exec node "$here/tests/web/static_server.mjs" "$site" "${2:-8080}"

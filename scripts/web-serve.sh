#!/bin/sh
# Serves the built site (sh scripts/web-build.sh) on 127.0.0.1 until Ctrl+C.
# Usage: web-serve.sh [SITE_DIR] [PORT]   (defaults build-web/site, 8080)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$here/build-web/site}
port=${2:-8080}
case $site in /*) ;; *) site=$(pwd)/$site ;; esac
case $port in
  '' | *[!0-9]*)
    echo "web-serve.sh: '$port' is no port number; usage: sh scripts/web-serve.sh [SITE_DIR] [PORT]" >&2
    exit 2
    ;;
esac
if [ ! -f "$site/index.html" ]; then
  echo "web-serve.sh: no built site in $site: run sh scripts/web-build.sh first" >&2
  exit 1
fi
command -v node >/dev/null 2>&1 ||
  { echo "web-serve.sh: no node to serve with (sh scripts/setup.sh web installs it)" >&2; exit 1; }
exec node "$here/scripts/web-serve.mjs" "$site" "$port" "sh scripts/web-serve.sh $site"

#!/bin/sh
# Builds the Debian package with CPack and unpacks it, as the other packaging
# tests look at it: WORK/mindpeek_*.deb and WORK/root/.
# Usage: build_package.sh CPACK CPACK_CONFIG WORK
set -eu
cpack=$1 config=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$config" -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
set -- "$work"/cpack/mindpeek_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "expected one mindpeek_*.deb in $work/cpack, found: $*"
  exit 1
fi
mv "$1" "$work/"
dpkg-deb -x "$work/$(basename "$1")" "$work/root"
echo "built and unpacked $(basename "$1")"

#!/bin/sh
# Installs the Debian packages of scripts/packages.txt that are missing.
# Usage: setup.sh build|windows|test   (each adds its own to the build packages;
# "test" installs them all).
set -eu
role=${1:-build}
here=$(dirname "$0")
wanted=$(awk -v role="$role" '!/^#/ && NF >= 2 && ($2 == "build" || $2 == role || role == "test") { print $1 }' \
  "$here/packages.txt")
missing=""
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
# shellcheck disable=SC2086
$as_root apt-get install -y -q --no-install-recommends $missing

#!/bin/sh
# Installs the Debian packages of scripts/packages.txt that are missing.
# Usage: setup.sh build|web|windows|test   ("web" and "windows" add their own
# packages to the build ones; "test" installs every package).
set -eu
role=${1:-build}
here=$(dirname "$0")
wanted=$(awk -v role="$role" '!/^#/ && NF >= 2 && ($2 == "build" || $2 == role || role == "test") { print $1 }' \
  "$here/packages.txt")
# A package that an installed one provides counts as installed (npm comes
# with some builds of nodejs, and installing it again would conflict).
provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  awk -F'|' '$1 ~ /^ii/ { n = split($2, p, ", "); for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); print p[i] } }')
missing=""
for package in $wanted; do
  if printf '%s\n' "$provided" | grep -qx "$package"; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
# A fresh desktop may still be updating itself: wait for its lock rather
# than fail.
# shellcheck disable=SC2086
$as_root apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends $missing

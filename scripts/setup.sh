#!/bin/sh
# Installs the Debian packages of scripts/packages.txt that are missing.
# Usage: setup.sh build|web|windows|screenshots|test   ("web", "windows" and
# "screenshots" add their own packages to the build ones; "test" installs
# every package).
#
# Installing needs root: as root it runs apt-get itself, as another user
# through sudo where sudo is installed, and otherwise says so and stops. apt's
# own output goes to a log; the terminal shows one line per phase.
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
count=0
for package in $wanted; do
  if printf '%s\n' "$provided" | grep -qx "$package"; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $package"
    count=$((count + 1))
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "setup.sh: $count Debian packages are missing and installing them needs root: run" \
    "this as root (su -), or install sudo and allow yourself to use it" >&2
  exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/mindpeek-setup.XXXXXX")
# Quiet, but never silent about a failure: apt's own words then.
apt() {  # WHAT APT_GET_ARGUMENT...
  what=$1
  shift
  if ! $as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@" >>"$log" 2>&1; then
    echo "setup.sh: $what failed; apt-get said:" >&2
    tail -n 20 "$log" >&2
    echo "setup.sh: the whole output is in $log" >&2
    exit 1
  fi
}
printf 'setup.sh: updating the package lists... '
apt "updating the package lists" update -q
echo "done"
# What apt will do, counted before it does it: a package it upgrades is one
# already installed that a new one needs in a newer version.
# shellcheck disable=SC2086
apt "planning the installation" install -s -q --no-install-recommends $missing
all=$(grep -c '^Inst ' "$log" || true)
upgrades=$(grep -c '^Inst [^ ]* \[' "$log" || true)
names=$(printf '%s' "$missing" | sed 's/^ //; s/ /, /g')
[ ${#names} -le 40 ] || names="$(printf '%s' "$names" | cut -c 1-40)..."
printf 'setup.sh: installing %s packages for "%s" (%s): %s with what they need, %s of them newer versions of installed ones... ' \
  "$count" "$role" "$names" "$all" "$upgrades"
# A fresh desktop may still be updating itself: wait for its lock rather
# than fail.
# shellcheck disable=SC2086
apt "installing" -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends $missing
echo "done"
rm -f "$log"

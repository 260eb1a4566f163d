#!/bin/sh
# The package's AppStream metainfo as software centres read it: AppStream's
# own validator, on the file and on the installed tree, and the fields a
# software centre shows, read back through AppStream itself.
# Usage: check_appstream.sh WORK APP_ID
set -eu
work=$1 app_id=$2
root="$work/root"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
[ -f "$metainfo" ] || { echo "FAIL: no usr/share/metainfo/$app_id.metainfo.xml"; exit 1; }

# The validator, as pedantic as it gets, offline. Its one remark is expected:
# the id's top-level domain, example, is reserved and so not one it knows.
# Anything else it says, of any severity, fails.
expected="I: $app_id:[0-9]+: cid-maybe-not-rdns $app_id"
validate() {  # what -> checks one validator run
  what=$1
  shift
  status=0
  appstreamcli "$@" >"$work/appstream.log" 2>&1 || status=$?
  cat "$work/appstream.log"
  [ "$status" -eq 0 ] || fail "$what: appstreamcli exits with $status"
  grep -q "Validation was successful" "$work/appstream.log" || fail "$what: no verdict"
  remarks=$(grep -E '^ *[EWIP]: ' "$work/appstream.log" | sed 's/^ *//' | grep -Evx "$expected" ||
    true)
  [ -z "$remarks" ] || fail "$what: $remarks"
}
validate "validate" validate --pedantic --no-net "$metainfo"
validate "validate-tree" validate-tree --pedantic --no-net "$root"

# What AppStream reads from the file, as a catalogue entry (DEP-11 YAML).
appstreamcli convert --format=yaml "$metainfo" "$work/metainfo.yml" >/dev/null ||
  fail "appstreamcli cannot read the file"
section() {  # the lines of one top-level key of the entry, without the key
  awk -v key="$1:" '$1 == key && !/^ / { on = 1; next } /^[^ -]/ { on = 0 } on' \
    "$work/metainfo.yml"
}
has() {  # key line description
  section "$1" | grep -qx -e "$2" || fail "$3: $(section "$1" | tr '\n' ' ')"
}
grep -qx "ID: $app_id" "$work/metainfo.yml" || fail "the id is not $app_id"
grep -qx "Type: desktop-application" "$work/metainfo.yml" || fail "not a desktop application"
grep -qx "ProjectLicense: MIT" "$work/metainfo.yml" || fail "the project licence is not MIT"
grep -q "<metadata_license>CC0-1.0</metadata_license>" "$metainfo" ||
  fail "the metadata licence is not CC0-1.0"
has Name "  C: Mindpeek" "no name"
# Name, summary and description in English (C) and Russian; a Russian text
# starts with a Cyrillic letter or holds one.
cyrillic=$(printf '[\320\321]')
for key in Summary Description; do
  section $key | grep -q '^  C: ..' || fail "no English $key"
  section $key | LC_ALL=C grep -A8 '^  ru: ' | LC_ALL=C grep -q "$cyrillic" || fail "no Russian $key"
done
has Languages "- locale: ru" "the program's language is not Russian"
has Languages "  percentage: 100" "Russian is not the program's whole language"
# The launchable entry is the desktop entry the package installs.
has Launchable "  - $app_id.desktop" "the launchable is not $app_id.desktop"
[ -f "$root/usr/share/applications/$app_id.desktop" ] ||
  fail "the launchable $app_id.desktop is not in the package"
# OARS with no attribute: nothing of concern in any category.
has ContentRating "  oars-1.1: {}" "content rating"

[ "$failures" -eq 0 ] || exit 1
echo "AppStream metainfo as expected"

#!/bin/sh
# The one version number, as each place in the package carries it: the
# package itself, its changelog, the manual page and the AppStream release
# (read through AppStream). Each must be the project's. The Windows program's
# version resource is checked against the same number in tests/win32.
# Usage: check_versions.sh WORK VERSION APP_ID
set -eu
work=$1 version=$2 app_id=$3
root="$work/root"
set -- "$work"/mindpeek_*.deb
deb=$1
failures=0

package=$(dpkg-deb -f "$deb" Version)
changelog=$(gzip -cd "$root/usr/share/doc/mindpeek/changelog.gz" |
  sed -n '1s/^mindpeek (\([^)]*\)).*/\1/p')
# .TH MINDPEEK 6 <date> "Mindpeek <version>" "Games"
manual=$(gzip -cd "$root/usr/share/man/man6/mindpeek.6.gz" |
  sed -n 's/^\.TH MINDPEEK 6 [^ ]* "Mindpeek \([^"]*\)".*/\1/p')
# The newest release comes first.
appstreamcli metainfo-to-news --format=yaml "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  "$work/news.yml" >/dev/null
appstream=$(sed -n 's/^Version: //p' "$work/news.yml" | head -n 1)

for place in package changelog manual appstream; do
  eval "found=\$$place"
  if [ "$found" = "$version" ]; then
    echo "$place: $found"
  else
    echo "FAIL: $place carries version '$found', the project $version"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]

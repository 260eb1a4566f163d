#!/bin/sh
# Builds the browser version and runs its end-to-end tests in each of the three
# engines (tests/web/engines.mjs): Debian's Chromium and Firefox ESR, headless,
# and WebKitGTK's MiniBrowser on an Xvfb of the tests' own (scripts/web-open.sh).
# MINDPEEK_ENGINES (e.g. "chromium,webkit") runs only those.
# The face tests run Chromium on machines with other fonts: the font packages
# they need are downloaded with apt and unpacked into the build folder, never
# installed, so that nothing else on the machine sees them.
# Usage: web-test.sh [BUILD_DIR]   (default build-web)
set -eu
. "$(dirname "$0")/web-open.sh"

font_packages="fonts-noto-mono fonts-liberation2 fonts-noto-core"
fonts=$build/font-packages
mkdir -p "$fonts/debs"
for package in $font_packages; do
  [ -d "$fonts/$package/usr/share/fonts" ] && continue
  if ! ls "$fonts/debs/${package}"_*.deb >/dev/null 2>&1; then
    # A fresh machine may have no package lists yet.
    (cd "$fonts/debs" && apt-get download "$package" >/dev/null 2>&1) ||
      { [ "$(id -u)" -eq 0 ] && apt-get update -q >/dev/null &&
        (cd "$fonts/debs" && apt-get download "$package" >/dev/null 2>&1); } ||
      { echo "mindpeek: web tests: cannot download $package with apt-get" >&2; exit 1; }
  fi
  # One version is enough, should an older download lie beside a newer one.
  set -- "$fonts/debs/${package}"_*.deb
  rm -rf "$fonts/$package.part" "$fonts/$package"
  dpkg-deb -x "$1" "$fonts/$package.part"
  mv "$fonts/$package.part" "$fonts/$package"
done

# Two files at a time, each with its three engines side by side: the pages'
# own time limits (the face's 3 s, the code's 10 s) hold on a busy machine.
SITE_DIR=$build/site MINDPEEK_FACE_CHARACTERS=$build/face/face_characters.txt \
  MINDPEEK_FONT_PACKAGES=$fonts \
  node --test --test-concurrency=2 e2e.test.mjs face.test.mjs site.test.mjs layout.test.mjs

#!/bin/sh
# The unpacked Debian package (build_package.sh): its control fields, and the
# program, desktop entry, icons and documents where a Debian desktop looks for
# them. Usage: check_contents.sh WORK VERSION APP_ID
set -eu
work=$1 version=$2 app_id=$3
. "$(dirname "$0")/checks.sh"

deb="$work/mindpeek_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }
root="$work/root"
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields.
[ "$(field Package)" = mindpeek ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
echo "$(field Maintainer)" | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' ||
  fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
[ -n "$(echo "$description" | head -n 1)" ] || fail "no short description"
[ "$(echo "$description" | wc -l)" -ge 3 ] || fail "no long description: '$description'"
depends=$(field Depends)
for package in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libgif7 fonts-dejavu-core; do
  echo "$depends" | tr ',' '\n' | grep -Eq "^ *$package( |\$)" ||
    fail "Depends lacks $package: $depends"
done

# The program: where Debian keeps games, executable and stripped.
program="$root/usr/games/mindpeek"
[ -x "$program" ] || fail "no executable usr/games/mindpeek"
file -b "$program" | grep -q '^ELF .*, stripped' || fail "program: $(file -b "$program")"
id=$(echo "$app_id" | sed 's/\./\\./g')
unexpected=$(cd "$root" && find . -type f | grep -Ev \
  "^\./usr/(games/mindpeek|share/(applications/$id\.desktop|metainfo/$id\.metainfo\.xml|icons/hicolor/[0-9]+x[0-9]+/apps/mindpeek\.png|man/man6/mindpeek\.6\.gz|doc/mindpeek/(copyright|changelog\.gz)|locale/[a-z]+/LC_MESSAGES/mindpeek\.mo))\$" ||
  true)
[ -z "$unexpected" ] || fail "files nobody asked for: $unexpected"

# The desktop entry: valid, named by the application's id (as its metainfo
# names it), and naming the program and icon the package has. Its file name no
# longer matches the program's window class, so it names that class itself.
entry="$root/usr/share/applications/$app_id.desktop"
if [ -f "$entry" ]; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  # Exec names the program by its whole path: /usr/games is not on every
  # PATH that starts menu entries (root's, for one).
  for line in "Type=Application" "Name=Mindpeek" "Exec=/usr/games/mindpeek" "Icon=mindpeek" \
    "Categories=Game;" "Terminal=false" "StartupWMClass=mindpeek"; do
    grep -qx "$line" "$entry" || fail "desktop entry lacks $line"
  done
  # Cyrillic letters are two bytes in UTF-8, the first 0xD0 or 0xD1.
  LC_ALL=C grep -q "^Comment=.*[$(printf '\320\321')]" "$entry" || fail "no Russian Comment"
  command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$root$command" ] || fail "Exec names '$command', which the package does not install"
else
  fail "no usr/share/applications/$app_id.desktop"
fi

# The icon in the sizes of the hicolor theme, as PNGs of their size.
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/mindpeek.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "${size}x$size icon: $(file -b "$icon" 2>&1)"
done

# The messages in each language of the catalogue, where gettext looks for
# them, and readable by it.
for language in $(grep -v '^#' "$(dirname "$0")/../../po/LINGUAS"); do
  mo="$root/usr/share/locale/$language/LC_MESSAGES/mindpeek.mo"
  if [ -f "$mo" ]; then
    msgunfmt "$mo" >/dev/null 2>&1 || fail "$language messages: msgunfmt cannot read $mo"
  else
    fail "no usr/share/locale/$language/LC_MESSAGES/mindpeek.mo"
  fi
done

# The documents every Debian package carries, and a manual page.
doc="$root/usr/share/doc/mindpeek"
grep -q "Copyright" "$doc/copyright" || fail "no copyright notice in $doc/copyright"
gzip -cd "$doc/changelog.gz" | head -n 1 | grep -q "^mindpeek ($version) " ||
  fail "changelog does not start with version $version"
gzip -cd "$root/usr/share/man/man6/mindpeek.6.gz" | grep -q '^\.TH MINDPEEK 6' ||
  fail "no manual page in section 6"

finish
echo "package contents as expected"

# Sourced by the two scripts that run the Windows program under wine
# (scripts/win32-test.sh, bench/win32_startup.sh): the MinGW-w64 build and the
# wine prefix, written once. `top` is the top of the tree.

# win32_configure BUILD [CMAKE_OPTION...]: BUILD configured as a cross build
# for Windows with the tree's MinGW-w64 toolchain, RelWithDebInfo.
win32_configure() {
  win32_build=$1
  shift
  cmake -S "$top" -B "$win32_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# wine_prefix SCRATCH: a wine prefix of this run's own in SCRATCH/wine, made
# at once, with a wine server that stays up (every later start is a warm
# one); SCRATCH, the prefix and the server go at the script's end. Mono and
# Gecko would be offered for download: the program needs neither. Wine makes
# its desktop on the display of the first program it runs.
wine_prefix() {
  wine_scratch=$1
  export WINEPREFIX="$wine_scratch/wine" WINEDEBUG=-all
  mkdir "$WINEPREFIX"
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_scratch"' EXIT
  trap 'exit 130' INT TERM
  wineserver -p
  if ! WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >"$wine_scratch/wineboot.log" 2>&1; then
    cat "$wine_scratch/wineboot.log" >&2
    exit 1
  fi
}

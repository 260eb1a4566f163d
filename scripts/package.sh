#!/bin/sh
# Builds the Debian package in one command: the missing build packages, a
# Release build of the program alone in build-release/, and CPack's
# build-release/mindpeek_<version>_<architecture>.deb.
# Usage: sh scripts/package.sh
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh build
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMINDPEEK_TESTS=OFF \
  -DMINDPEEK_BENCH=OFF
cmake --build build-release
rm -f build-release/mindpeek_*.deb
(cd build-release && cpack -G DEB)
set -- build-release/mindpeek_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "package.sh: CPack left no one package: $*" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo "; fi
echo "package.sh: built $1; install it with: ${as_root}apt-get install ./$1"

# Sourced by the bench scripts, so that they work from any folder: `top` is
# the top of the tree, and `build_folder [FOLDER]` prints the build folder an
# argument names, absolute: FOLDER from the current folder or else from the
# top of the tree, the tree's build/ where none is given. It fails with one
# line where there is none:  build=$(build_folder "${1:-}") || exit 1
top=$(cd "$(dirname "$0")/.." && pwd)
build_folder() {
  for candidate in "${1:-$top/build}" "$top/${1:-build}"; do
    if [ -d "$candidate" ]; then
      (cd "$candidate" && pwd)
      return 0
    fi
  done
  echo "$(basename "$0"): no build folder ${1:-build} (build the tree first)" >&2
  return 1
}

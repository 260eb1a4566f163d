#!/bin/sh
# scripts/setup.sh on a machine as fresh as Debian leaves it: nothing of the
# list installed, and no sudo unless the row brings one. As root it runs
# apt-get itself; as another user through sudo where there is one; with
# neither, one line saying what to do and status 1, and apt-get is never
# run. apt's own output stays in its log: one line per phase.
# Usage: setup_test.sh SCRIPTS_DIR
set -eu
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

# The commands of a fresh machine, and nothing else on PATH: the tools the
# script uses, and stand-ins for the user's id, dpkg's list, apt-get and (in
# the rows that have it) sudo, which write down how they were called.
machine() {  # UID WITH_SUDO
  bin="$work/bin"
  rm -rf "$bin" "$work/calls"
  mkdir -p "$bin"
  for tool in sh awk grep env mktemp tail cut sed rm dirname cat; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
  done
  printf '#!/bin/sh\necho %s\n' "$1" >"$bin/id"
  printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
  cat >"$bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
case " \$* " in
  *" -s "*)
    echo "Inst cmake (3.25.1-1 Debian:12/stable [amd64])"
    echo "Inst libc6 [2.36-9] (2.36-9+deb12u9 Debian:12/stable [amd64])"
    echo "Inst ninja-build (1.11.1-1 Debian:12/stable [amd64])" ;;
  *) echo "Unpacking and setting up a great many things" ;;
esac
STUB
  if [ "$2" = yes ]; then
    printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\nexec "$@"\n' "$work" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
}

# name | uid | sudo | status | a line the terminal shows | how apt-get was called
cases='
as root|0|no|0|setup.sh: installing 2 packages for "build" (cmake, ninja-build): 3 with what they need, 1 of them newer versions of installed ones... done|install -y -q --no-install-recommends cmake ninja-build
as a user with sudo|1000|yes|0|setup.sh: updating the package lists... done|sudo env DEBIAN_FRONTEND=noninteractive apt-get update
as a user without sudo|1000|no|1|setup.sh: 2 Debian packages are missing and installing them needs root|
'
printf '%s\n' "cmake build" "ninja-build build" >"$work/packages.txt"
cp "$scripts/setup.sh" "$work/setup.sh"
echo "$cases" | while IFS='|' read -r name uid sudo expected shown called; do
  [ -n "$name" ] || continue
  machine "$uid" "$sudo"
  status=0
  PATH="$work/bin" sh "$work/setup.sh" build >"$work/out" 2>&1 || status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  grep -qF -- "$shown" "$work/out" || fail "$name: no line '$shown' in: $(cat "$work/out")"
  if grep -q "great many" "$work/out"; then fail "$name: apt's own output reached the terminal"; fi
  if [ -n "$called" ]; then
    grep -qF -- "$called" "$work/calls" || fail "$name: apt-get not run as '$called': $(cat "$work/calls")"
    if [ "$uid" -eq 0 ] && [ -s "$work/calls" ] && grep -q '^sudo' "$work/calls"; then
      fail "$name: root ran sudo"
    fi
  elif [ -s "$work/calls" ]; then
    fail "$name: apt-get was run: $(cat "$work/calls")"
  fi
  [ "$(wc -l <"$work/out")" -le 2 ] || fail "$name: more than one line per phase: $(cat "$work/out")"
  echo "$failures" >"$work/failures"
done
failures=$(cat "$work/failures")
finish
echo "setup.sh chooses as it should"

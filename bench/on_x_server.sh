# Sourced by the bench scripts that start several programs on one display:
# `on_x_server SCREEN "$@"` runs the script again, from the start, on a
# private Xvfb of the tests' harness (tests/e2e/on_x_server.cpp, built with
# the tests in $build) of SCREEN (WIDTHxHEIGHTxDEPTH): a white root, so that
# an unpainted window is told from a painted black one, and a display number
# it picks itself. With MINDPEEK_BENCH_DPI set, its desktop names that DPI
# (Xft.dpi; 192 is scale 2). On that server, it returns at once.
on_x_server() {
  [ -n "${MINDPEEK_X_SERVER:-}" ] && return 0
  screen=$1
  shift
  helper="$build/tests/e2e/mindpeek_on_x_server"
  [ -x "$helper" ] || { echo "bench: no $helper (build with the tests)" >&2; exit 1; }
  exec "$helper" --screen "$screen" ${MINDPEEK_BENCH_DPI:+--dpi "$MINDPEEK_BENCH_DPI"} \
    -- sh "$0" "$@"
}

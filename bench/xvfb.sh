# Sourced by the bench scripts: start_xvfb SIZE starts an Xvfb of our own with
# a white root (an unpainted window shows white, a painted one black), on a
# display number it picks itself, and points DISPLAY at it until exit. With
# MINDPEEK_BENCH_DPI set, its desktop names that DPI (Xft.dpi; 192 is scale 2).
start_xvfb() {
  xvfb_dir=$(mktemp -d)
  # -noreset: the server keeps its resources when its last client leaves,
  # and the next run, which would connect during a reset, finds its display.
  Xvfb -displayfd 3 -screen 0 "$1" -wr -noreset -nolisten tcp 3>"$xvfb_dir/display" \
    2>"$xvfb_dir/log" &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$xvfb_dir"' EXIT
  trap 'exit 1' INT TERM
  tries=0
  while [ ! -s "$xvfb_dir/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 500 ] || ! kill -0 $xvfb_pid 2>/dev/null; then
      echo "bench: Xvfb did not start:" >&2
      cat "$xvfb_dir/log" >&2
      exit 1
    fi
    sleep 0.01
  done
  DISPLAY=":$(cat "$xvfb_dir/display")"
  export DISPLAY
  if [ -n "${MINDPEEK_BENCH_DPI:-}" ]; then
    echo "Xft.dpi: $MINDPEEK_BENCH_DPI" | xrdb -merge
  fi
}

# Sourced by the tests that drive the real program on a display of their own.
# Sets up a scratch folder ($work), screenshots in $build/artifacts, clean-up
# of the program and the display on exit, and check(). Needs $build set.
artifacts="$build/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
fail=0
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check DESCRIPTION GOT WANT
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  got:  $(printf '%q' "$2")"
    echo "  want: $(printf '%q' "$3")"
    fail=1
  fi
}

# Starts Xvfb on a free display and exports DISPLAY; stops the test if it fails.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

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

# Waits up to $1 seconds (15) for the program's window: sets W and, from its
# geometry, X, Y, WIDTH and HEIGHT. The program's stderr is in $work/stderr.
find_window() {
  W=$(timeout "${1:-15}" xdotool search --sync --onlyvisible --name '^Nocturo 2\.1$' | head -1)
  if [ -z "$W" ]; then
    echo "FAIL: the window did not appear"; cat "$work/stderr"; exit 1
  fi
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$W")"
}

# The menu bar's height in $menu, measured: the one-pixel rule below it is the
# first row that is the rule's colour (black) across the whole width.
measure_menu() {
  import -window "$W" "$work/window.png"
  menu=$(convert "$work/window.png" -scale "1x$HEIGHT!" -depth 8 txt:- |
         awk -F'[,:]' '/#000000/ {print $2; exit}')
}

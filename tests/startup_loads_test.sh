#!/bin/bash
# What the window program has loaded once it is shown: the libraries of the
# features used later (Qt's image plugins, which the menu bar's overflow
# arrow would bring; the JPEG decoder of the About picture) load at first
# use, and About then does load its decoder, so the check sees loading.
#   startup_loads_test.sh BUILD
set -u
build="$1"
source "$(dirname "$0")/xvfb_session.sh"
cp "$build/nocturo" "$work/"
printf '[Orvane]\r\n' >"$work/orvane.ini"  # not a first start: no tip
start_display
export XDG_RUNTIME_DIR="$work"
"$work/nocturo" 2>"$work/stderr" &
app_pid=$!
find_window

loaded() {  # the names of the shared libraries mapped now
  awk '{print $6}' "/proc/$app_pid/maps" | grep -oE '[^/]+\.so[.0-9]*$' | sort -u
}
at_start=$(loaded)
for later in libqgif libqico libqjpeg libjpeg; do
  check "$later is not loaded at start" "$(grep -c "^$later\.so" <<<"$at_start")" "0"
done
check "Qt itself is seen" "$(grep -c '^libQt6Widgets\.so' <<<"$at_start")" "1"

# About, through the menu bar from the keyboard.
xdotool key alt; sleep 0.2
xdotool key Right Right Right Return; sleep 0.5
check "About loads the JPEG decoder" "$(loaded | grep -c '^libjpeg\.so')" "1"
exit "$fail"

#!/bin/bash
# Instructions from exec to the request that maps the window, Nocturo against
# the toolkit's floor, counted by callgrind: unlike bench/startup.sh it does
# not move with the machine's load, so it shows where start-up work goes.
#   bench/startup_instructions.sh BUILD [OUT]   (OUT keeps the two profiles)
set -eu
build="$(cd "$1" && pwd)"
source "$(dirname "$0")/../tests/xvfb_session.sh"  # $work, a display of its own
start_display
out="${2:-$work}"
mkdir -p "$out"
cp "$build/nocturo" "$work/"  # a folder of its own: no settings file from elsewhere
export XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
count() {  # PROFILE PROGRAM
  (cd "$work" && LD_PRELOAD="$build/bench/libmap_exit.so" \
    valgrind -q --tool=callgrind --callgrind-out-file="$1" "$2")
  callgrind_annotate "$1" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}
n=$(count "$out/nocturo.callgrind" "$work/nocturo")
f=$(count "$out/floor.callgrind" "$build/bench/startup_floor")
printf 'instructions to the map request: nocturo %d, floor %d, ratio %.3f\n' \
  "$n" "$f" "$(echo "$n / $f" | bc -l)"

#!/bin/bash
# Start-up time to a mapped window and resident memory once shown, Nocturo
# against the toolkit's floor, alternating run by run on a private Xvfb.
#   bench/startup.sh BUILD [RUNS] [OUT] [EARLIER]
# OUT keeps the runs, one per line. EARLIER, the nocturo program of another
# build, is taken in turn with the two and compared with both: a change is
# measured against the floor and against what it changes in the same runs.
set -eu
build="$(cd "$1" && pwd)"
runs="${2:-21}"
out="${3:-}"
earlier="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$(dirname "$0")/../tests/xvfb_session.sh"  # $work, a display of its own
start_display
cp "$build/nocturo" "$work/"  # a folder of its own: no settings file from elsewhere
programs=(nocturo floor)
if [ -n "$earlier" ]; then
  mkdir "$work/earlier"
  cp "$earlier" "$work/earlier/nocturo"
  programs+=(earlier)
fi
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work"

run() {  # PROGRAM
  case "$1" in
    nocturo) "$build/bench/mapwait" "Nocturo 2.1" "$work/nocturo" ;;
    earlier) "$build/bench/mapwait" "Nocturo 2.1" "$work/earlier/nocturo" ;;
    floor) "$build/bench/mapwait" "Startup Floor" "$build/bench/startup_floor" ;;
  esac
}
# One warm-up run of each, not counted (page cache, font cache).
for p in "${programs[@]}"; do run "$p" >/dev/null; done
for i in $(seq "$runs"); do
  for p in "${programs[@]}"; do run "$p" >>"$work/$p.txt"; done
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
# The ratio with its 95% interval where Python is there to work it out.
ratio() {  # COLUMN A B A_MEDIAN B_MEDIAN
  if command -v python3 >/dev/null; then
    python3 "$here/ratio_interval.py" "$work/$2.txt" "$work/$3.txt" "$1"
  else
    printf '%.3f' "$(echo "$4 / $5" | bc -l)"
  fi
}
report() {  # A B GOAL
  local a_ms b_ms a_kb b_kb a_cpu b_cpu
  a_ms=$(cut -d' ' -f1 "$work/$1.txt" | median)
  b_ms=$(cut -d' ' -f1 "$work/$2.txt" | median)
  a_kb=$(cut -d' ' -f2 "$work/$1.txt" | median)
  b_kb=$(cut -d' ' -f2 "$work/$2.txt" | median)
  a_cpu=$(cut -d' ' -f3 "$work/$1.txt" | median)
  b_cpu=$(cut -d' ' -f3 "$work/$2.txt" | median)
  printf 'start-up to mapped window: %s %.1f ms, %s %.1f ms, ratio %s%s\n' \
    "$1" "$a_ms" "$2" "$b_ms" "$(ratio 0 "$1" "$2" "$a_ms" "$b_ms")" "$3"
  # The program's own CPU time to the map: what start-up costs without the
  # waits a busy machine adds.
  if [ "$(echo "$a_cpu > 0 && $b_cpu > 0" | bc -l)" = 1 ]; then
    printf 'CPU time to mapped window: %s %.1f ms, %s %.1f ms, ratio %s\n' \
      "$1" "$a_cpu" "$2" "$b_cpu" "$(ratio 2 "$1" "$2" "$a_cpu" "$b_cpu")"
  fi
  printf 'resident memory once shown: %s %d kB, %s %d kB, ratio %s%s\n' \
    "$1" "$a_kb" "$2" "$b_kb" "$(ratio 1 "$1" "$2" "$a_kb" "$b_kb")" "$3"
}
echo "runs: $runs each, alternating"
report nocturo floor " (goal <= 1.00)"
if [ -n "$earlier" ]; then
  report earlier floor ""
  report nocturo earlier ""
fi
if [ -n "$out" ]; then
  mkdir -p "$out"
  for p in "${programs[@]}"; do cp "$work/$p.txt" "$out/"; done
fi

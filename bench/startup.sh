#!/bin/bash
# Start-up time to a mapped window and resident memory once shown, Nocturo
# against the toolkit's floor, alternating run by run on a private Xvfb.
#   bench/startup.sh BUILD [RUNS] [OUT]   (OUT keeps the runs, one per line)
set -eu
build="$(cd "$1" && pwd)"
runs="${2:-21}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$(dirname "$0")/../tests/xvfb_session.sh"  # $work, a display of its own
start_display
cp "$build/nocturo" "$work/"  # a folder of its own: no settings file from elsewhere
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work"

# One warm-up run of each, not counted (page cache, font cache).
"$build/bench/mapwait" "Nocturo 2.1" "$work/nocturo" >/dev/null
"$build/bench/mapwait" "Startup Floor" "$build/bench/startup_floor" >/dev/null
for i in $(seq "$runs"); do
  "$build/bench/mapwait" "Nocturo 2.1" "$work/nocturo" >>"$work/nocturo.txt"
  "$build/bench/mapwait" "Startup Floor" "$build/bench/startup_floor" >>"$work/floor.txt"
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
n_ms=$(cut -d' ' -f1 "$work/nocturo.txt" | median)
f_ms=$(cut -d' ' -f1 "$work/floor.txt" | median)
n_kb=$(cut -d' ' -f2 "$work/nocturo.txt" | median)
f_kb=$(cut -d' ' -f2 "$work/floor.txt" | median)
n_cpu=$(cut -d' ' -f3 "$work/nocturo.txt" | median)
f_cpu=$(cut -d' ' -f3 "$work/floor.txt" | median)
echo "runs: $runs each, alternating"
# The ratio with its 95% interval where Python is there to work it out.
ratio() {  # COLUMN NEW OLD
  if command -v python3 >/dev/null; then
    python3 "$here/ratio_interval.py" "$work/nocturo.txt" "$work/floor.txt" "$1"
  else
    printf '%.3f' "$(echo "$2 / $3" | bc -l)"
  fi
}
printf 'start-up to mapped window: nocturo %.1f ms, floor %.1f ms, ratio %s (goal <= 1.00)\n' \
  "$n_ms" "$f_ms" "$(ratio 0 "$n_ms" "$f_ms")"
# The program's own CPU time to the map: what start-up costs without the
# waits a busy machine adds.
if [ "$(echo "$n_cpu > 0 && $f_cpu > 0" | bc -l)" = 1 ]; then
  printf 'CPU time to mapped window: nocturo %.1f ms, floor %.1f ms, ratio %s\n' \
    "$n_cpu" "$f_cpu" "$(ratio 2 "$n_cpu" "$f_cpu")"
fi
printf 'resident memory once shown: nocturo %d kB, floor %d kB, ratio %s (goal <= 1.00)\n' \
  "$n_kb" "$f_kb" "$(ratio 1 "$n_kb" "$f_kb")"
if [ -n "${3:-}" ]; then
  mkdir -p "$3"
  cp "$work/nocturo.txt" "$work/floor.txt" "$3/"
fi

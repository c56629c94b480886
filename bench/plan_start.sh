#!/bin/bash
# nocturo-url --plan for the whole catalogue, start to exit, against
# nocturo-url --find=M, alternating run by run; the site, zone and night are
# fixed so that every run plans the same night. Then the same with what a
# user's plan carries: a frame (the fit column), a garden's horizon and Moon
# avoidance by phase.
#   bench/plan_start.sh BUILD [RUNS]
set -eu
build="$(cd "$1" && pwd)"
runs="${2:-101}"
url="$build/nocturo-url"
night=(--site=52.52,13.40,34 --tz=Europe/Berlin --date=2026-12-15)
rows=$("$url" --plan "${night[@]}" --limit=0 --csv | wc -l)
read -r plan find ratio < <("$build/bench/spawn_time" "$runs" "$url" --plan "${night[@]}" \
  --limit=0 --vs "$url" --find=M)
echo "runs: $runs each, alternating"
printf 'nocturo-url --plan --limit=0 (%s objects) start to exit: %s us, --find=M %s us, ratio %s (goal <= 2)\n' \
  "$((rows - 1))" "$plan" "$find" "$ratio"

# The same with the user's horizon (a garden's, higher than the minimum in
# the east and the south-west), which the planner follows along each path.
horizon="$(cd "$(dirname "$0")/.." && pwd)/examples/garden-horizon.txt"
rows=$("$url" --plan "${night[@]}" --horizon="$horizon" --limit=0 --csv | wc -l)
read -r plan find ratio < <("$build/bench/spawn_time" "$runs" "$url" --plan "${night[@]}" \
  --horizon="$horizon" --limit=0 --vs "$url" --find=M)
printf 'nocturo-url --plan --limit=0 --horizon=garden (%s objects) start to exit: %s us, --find=M %s us, ratio %s (goal <= 2)\n' \
  "$((rows - 1))" "$plan" "$find" "$ratio"

# And with what a user's plan carries besides: a frame (the fit column) and
# Moon avoidance by phase.
user=(--width=6248 --height=4176 --scale=1.21 --horizon="$horizon" --moon-avoid=15,6)
rows=$("$url" --plan "${night[@]}" "${user[@]}" --limit=0 --csv | wc -l)
read -r plan find ratio < <("$build/bench/spawn_time" "$runs" "$url" --plan "${night[@]}" \
  "${user[@]}" --limit=0 --vs "$url" --find=M)
printf 'with a frame, the horizon and Moon avoidance (%s objects): %s us, --find=M %s us, ratio %s (goal <= 2)\n' \
  "$((rows - 1))" "$plan" "$find" "$ratio"

# The last again on two of the machine's cores, the least a machine here
# has: the plan's worker threads then have one core besides the caller's.
if command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then
  read -r plan find ratio < <(taskset -c 0,1 "$build/bench/spawn_time" "$runs" "$url" --plan \
    "${night[@]}" "${user[@]}" --limit=0 --vs "$url" --find=M)
  printf 'the same on two cores (taskset -c 0,1): %s us, --find=M %s us, ratio %s\n' \
    "$plan" "$find" "$ratio"
fi

# The last again in instructions, counted by callgrind where it is installed:
# unlike the times above they do not move with the machine's load.
if command -v valgrind >/dev/null; then
  count() {
    local profile
    profile="$(mktemp)"
    valgrind -q --tool=callgrind --callgrind-out-file="$profile" "$@" >/dev/null
    callgrind_annotate "$profile" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
    rm -f "$profile"
  }
  plan=$(count "$url" --plan "${night[@]}" "${user[@]}" --limit=0)
  find=$(count "$url" --find=M)
  printf 'the same in instructions: %d, --find=M %d, ratio %.3f\n' "$plan" "$find" \
    "$(echo "$plan / $find" | bc -l)"
fi

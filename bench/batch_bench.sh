#!/bin/bash
# batch_bench.sh BUILD: nocturo-url --batch on lists of 1,000, 1,000,000 and
# 10,000,000 rows with positions (six fields, width, height, scale, rotation,
# two filters), from a file to /dev/null: rows per second of CPU time and
# maximum RSS, beside a floor that only reads the list and writes lines of
# the same length; then where the time goes.
set -eu
build="${1:-build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
url="$build/nocturo-url"
camera=(--width=800 --height=600 --scale=1.2 --rotation=0 --filter="DSS2 Red")

measure() {  # measure LABEL COMMAND...: CPU seconds and maximum RSS
  /usr/bin/time -f "%U %S %M" -o "$work/time" "${@:2}" >/dev/null 2>"$work/err" || true
  read -r user sys rss <"$work/time"
  echo "$user $sys $rss"
}

printf '%-10s %-28s %12s %12s %12s\n' rows program "CPU seconds" "rows/s" "max RSS KB"
for rows in 1000 1000000 10000000; do
  "$build/bench/make_list" "$rows" >"$work/list.csv"
  length=$("$url" "${camera[@]}" --batch="$work/list.csv" | awk 'NR > 1 { n += length($0) + 1 } END { printf "%d", n / (NR - 1) }')
  for program in batch floor; do
    if [ "$program" = batch ]; then
      set -- "$url" "${camera[@]}" --batch="$work/list.csv"
    else
      set -- "$build/bench/batch_floor" "$work/list.csv" "$length"
    fi
    read -r user sys rss < <(measure "$program" "$@")
    awk -v r="$rows" -v u="$user" -v s="$sys" -v m="$rss" -v p="$program" 'BEGIN {
      t = u + s; rate = t > 0 ? sprintf("%.0f", r / t) : "(too short)"
      printf "%-10d %-28s %12.2f %12s %12d\n", r, p == "batch" ? "nocturo-url --batch" : "floor (read, write lines)", t, rate, m }'
  done
  [ "$rows" = 1000000 ] && "$build/bench/batch_phases" "$work/list.csv" >"$work/phases"
done
echo
echo "Where the time goes (1,000,000 rows, CPU time):"
cat "$work/phases"

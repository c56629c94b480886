#!/bin/bash
# nocturo-url --object from start to exit against a plain C++ program that
# prints one line, alternating run by run; and what the catalogue adds to
# the binaries.
#   bench/object_start.sh BUILD [RUNS]
set -eu
build="$(cd "$1" && pwd)"
runs="${2:-301}"
url="$build/nocturo-url"
read -r object floor ratio < <("$build/bench/spawn_time" "$runs" "$url" "--object=M 51" --color \
  --width=800 --height=600 --scale=0.8 --vs "$build/bench/one_line")
echo "runs: $runs each, alternating"
printf 'nocturo-url --object="M 51" start to exit: %s us, one-line program %s us, ratio %s (goal <= 1.30)\n' \
  "$object" "$floor" "$ratio"
read -r unknown _ uratio < <("$build/bench/spawn_time" 51 /bin/sh -c \
  "\"$url\" --object='Andromeda Galxy' --color; true" --vs "$build/bench/one_line")
printf 'nocturo-url --object="Andromeda Galxy" (suggestions) start to exit: %s us\n' "$unknown"
tables=$(find "$build/catalog" -name 'catalog_tables.cpp.o' | head -1)
printf 'catalogue tables (text+data+bss of %s): %s bytes\n' "$(basename "$tables")" \
  "$(size "$tables" | awk 'NR==2 {print $4}')"
printf 'nocturo-url: %s bytes on disk; nocturo: %s bytes\n' "$(stat -c %s "$url")" \
  "$(stat -c %s "$build/nocturo" 2>/dev/null || echo '-')"

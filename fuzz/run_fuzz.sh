#!/bin/bash
# run_fuzz.sh FUZZER CORPUS SECONDS: every committed input first, then new
# inputs for SECONDS on a scratch copy of the corpus (the repository's stays as is).
set -u
fuzzer="$1" corpus="$2" seconds="$3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$corpus/." "$scratch/" 2>/dev/null
"$fuzzer" -runs=0 "$corpus" 2>"$scratch.log" || { cat "$scratch.log"; rm -f "$scratch.log"; exit 1; }
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$scratch/" "$scratch" 2>"$scratch.log"
status=$?
if [ $status -ne 0 ]; then
  tail -40 "$scratch.log"
  for crash in "$scratch"/crash-* "$scratch"/timeout-* "$scratch"/oom-*; do
    [ -e "$crash" ] && { echo "input: $crash"; xxd "$crash" | head -20; }
  done
fi
grep -hE "^Done [0-9]+ runs" "$scratch.log"
rm -f "$scratch.log"
exit $status

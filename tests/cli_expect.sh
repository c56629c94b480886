# Sourced by the nocturo-url tests; needs $url set. A scratch folder ($work)
# and expect(), which runs the command and compares what it gives.
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect STATUS STDOUT STDERR -- ARGS...   (STDERR "*": not compared)
expect() {
  local status="$1" out="$2" err="$3"
  shift 4
  "$url" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$work/out")" != "$out" ] ||
     { [ "$err" != "*" ] && [ "$(cat "$work/err")" != "$err" ]; }; then
    echo "FAIL: $*"
    echo "  status $got (want $status)"
    echo "  stdout: $(cat "$work/out")"
    echo "  stderr: $(cat "$work/err")"
    fail=1
  fi
}

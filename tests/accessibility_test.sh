#!/bin/bash
# Runs accessibility_test.py on a portable copy of the window under Xvfb,
# with its own session bus and accessibility bus.
# Usage: accessibility_test.sh BUILD_DIR
set -u
build="$1"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_session.sh"

cp "$build/nocturo" "$build/nocturo.pdf" "$work/"
mkdir "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
# The Data Error text of a run with every field empty, from the same query code.
"$build/nocturo-url" 2>"$work/expected" >/dev/null
[ $? -eq 1 ] || { echo "FAIL: nocturo-url with no fields should report an input error"; exit 1; }

start_display
export HOME="$work" XDG_RUNTIME_DIR="$work" NO_AT_BRIDGE=0
PATH="$work/bin:$PATH" timeout 200 dbus-run-session -- /usr/bin/python3 "$here/accessibility_test.py" "$work" "$work/expected"

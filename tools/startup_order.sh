#!/bin/bash
# Writes app/startup_order.txt: the functions of the window program that run
# from start until the window is shown and painted, which the linker places
# first and together, so that they share a few pages (bench/startup.sh). Run
# it after a change to the start-up path; a stale list costs only memory.
#   tools/startup_order.sh BUILD
# Needs valgrind and Xvfb.
set -eu
build="$(cd "$1" && pwd)"
out="$(cd "$(dirname "$0")/.." && pwd)/app/startup_order.txt"
source "$(dirname "$0")/../tests/xvfb_session.sh"  # $work, a display of its own
start_display
cp "$build/nocturo" "$work/"  # no settings file from elsewhere
export XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM
# Long enough under valgrind to show and paint; the program is then stopped.
(cd "$work" && timeout -s INT 20 valgrind -q --tool=callgrind --demangle=no \
  --callgrind-out-file="$work/profile" ./nocturo) || true
# The archives the program is linked from, for the sections their functions
# are in.
archives=$(grep -oE '[^ ]+\.a( |$)' "$build/app/CMakeFiles/nocturo.dir/link.txt" |
           (cd "$build/app" && xargs -r realpath) | sort -u)
objdump -t $archives 2>/dev/null | awk '$3 == "F" && $4 == ".text" {print $NF}' >"$work/shared"
# Names are written once and later referred to by number; a function counts
# once it has cost of its own (an fn= line) in the program's own object. One
# that shares its section with the rest of its file (Debian's archives, such
# as pugixml's, come so) stays where it is: placing it would bring its whole
# library into the start-up pages.
python3 - "$work/profile" "$work/shared" >"$out" <<'PY'
import re, sys
shared = set(open(sys.argv[2]).read().split())
objects, functions, order, seen = {}, {}, [], set()
current = None
for line in open(sys.argv[1]):
    m = re.match(r"(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if not m:
        continue
    kind, number, name = m.groups()
    table = objects if kind.endswith("ob") else functions
    if name:
        table[number] = name
    if kind == "ob":
        current = number
    elif kind == "fn" and objects.get(current, "").endswith("/nocturo"):
        fn = re.sub(r"'\d+$", "", functions[number])  # recursion depth
        if fn not in seen and fn not in shared and not fn.startswith("0x"):
            seen.add(fn)
            order.append(fn)
print("\n".join(sorted(order)))  # sorted: stable from run to run
PY
echo "$(wc -l <"$out") functions written to $out"

#!/bin/bash
# The real program under Xvfb with no xdg-open anywhere on PATH: Run, Help and
# Copy Address must each leave the exact text on the clipboard, Run and Help
# say why nothing opened, and Copy Address opens nothing. Screenshots go to BUILD/artifacts.
set -u
build="$1"
survey_site="$2"  # the site the build was configured with
source "$(dirname "$0")/xvfb_session.sh"
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
set_clipboard() { printf '%s' "$1" | timeout 5 xclip -i -selection clipboard; sleep 0.1; }

cp "$build/nocturo" "$build/nocturo.pdf" "$work/"
mkdir "$work/path"  # the program's whole PATH
printf '[Orvane]\r\nImageWidth=800\r\nimageheight=600\r\nIMAGESCALE=1.5\r\nrotation=0\r\nfilter_5=true\r\n' \
  >"$work/orvane.ini"

start_display

PATH="$work/path" "$work/nocturo" 2>"$work/stderr" &
app_pid=$!
find_window
measure_menu
click() { xdotool mousemove --window "$W" "$1" $(($2 + menu)) click 1; sleep 0.15; }
key() { xdotool key "$@"; sleep 0.15; }
box() { timeout 5 xdotool search --sync --onlyvisible --name '^Nocturo$' | head -1; }
no_box() {
  sleep 0.5
  [ -z "$(xdotool search --onlyvisible --name '^Nocturo$' 2>/dev/null)" ] ||
    { echo "FAIL: $1 showed a box"; fail=1; key Escape; }
}
survey="$survey_site/cgi-bin/runquery.pl?coordinates=J2000.0"
address="$survey&SURVEY=DSS2+Red&Position=M 82&pixels=800,600&Size=0.3333,0.2500&Rotation=-0"

# 1. Run: the box, the address already on the clipboard.
click 88 51
xdotool type --delay 15 -- "M 82"
set_clipboard "before"
click 215 240
B=$(box)
if [ -z "$B" ]; then echo "FAIL: Run showed no box"; fail=1; else
  sleep 0.3
  import -window root "$artifacts/e2e-no-opener-run.png"
  check "clipboard as soon as the box shows" "$(clipboard)" "$address"
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove --window "$B" 10 10
  # OK has the focus; the field comes before it: select it all and copy.
  set_clipboard "before"
  key shift+Tab ctrl+a ctrl+c
  check "text of the box's field" "$(clipboard)" "$address"
  # Then OK, then Copy.
  set_clipboard "before"
  key Tab Tab space
  check "clipboard after Copy" "$(clipboard)" "$address"
  [ -n "$(xdotool search --onlyvisible --name '^Nocturo$')" ] || { echo "FAIL: Copy closed the box"; fail=1; }
  key shift+Tab Return
  sleep 0.3
  [ -z "$(xdotool search --onlyvisible --name '^Nocturo$')" ] || { echo "FAIL: OK left the box open"; fail=1; }
  check "clipboard after the box closed" "$(clipboard)" "$address"
fi

# 2. Help: the guide's path.
click 175 270
key alt+h
B=$(box)
if [ -z "$B" ]; then echo "FAIL: Help showed no box"; fail=1; else
  sleep 0.3
  import -window root "$artifacts/e2e-no-opener-help.png"
  check "clipboard after Help" "$(clipboard)" "$work/nocturo.pdf"
  xdotool mousemove --window "$B" 10 10
  key Return
fi

# 3. Copy Address: a changed field, no box, the new address on the clipboard,
# and nothing opened even now that an opener is there.
cat >"$work/path/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s' "\$1" > "$work/opened"
SCRIPT
chmod +x "$work/path/xdg-open"
click 88 51
key ctrl+a
xdotool type --delay 15 -- "M 1"
set_clipboard "before"
key ctrl+shift+c
sleep 0.2
import -window root "$artifacts/e2e-no-opener-copied.png"
check "clipboard after Copy Address" "$(clipboard)" "${address/M 82/M 1}"
no_box "Copy Address"
[ -e "$work/opened" ] && { echo "FAIL: Copy Address opened $(cat "$work/opened")"; fail=1; }

# 4. Copy Address with an error: the Data Error box, the clipboard kept.
click 215 67
key ctrl+a
xdotool type --delay 15 -- "8x"
key ctrl+shift+c
E=$(timeout 5 xdotool search --sync --onlyvisible --name '^Data Error$' | head -1)
if [ -z "$E" ]; then echo "FAIL: Copy Address with a bad width showed no Data Error box"; fail=1; else
  xdotool mousemove --window "$E" 10 10
  key Return
  click 175 270
fi
check "clipboard after a failed Copy Address" "$(clipboard)" "${address/M 82/M 1}"

# 5. With the opener in place, Run opens and shows no box.
click 215 67
key ctrl+a
xdotool type --delay 15 -- "800"
click 215 240
for _ in $(seq 100); do [ -e "$work/opened" ] && break; sleep 0.05; done
check "address opened once an opener is there" "$(cat "$work/opened" 2>/dev/null)" "${address/M 82/M 1}"
no_box "Run with an opener"

key alt+e
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && { echo "FAIL: Exit did not end the program"; fail=1; }
app_pid=""
exit $fail

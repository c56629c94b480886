#!/bin/bash
# The real program under Xvfb, driven from outside with xdotool: a settings
# file brought from Windows, the client area measured, typing, Enter moves,
# Run, the Data Error box, Alt+A, Exit, and the settings file afterwards.
# Screenshots go to BUILD/artifacts.
#   e2e_window.sh BUILD SURVEY_SITE (the site the build was configured with)
set -u
build="$1"
source "$(dirname "$0")/xvfb_session.sh"

# A portable folder: program, guide and settings together.
cp "$build/nocturo" "$build/nocturo.pdf" "$work/"
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s' "\$1" > "$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
SCRIPT
chmod +x "$work/bin/xdg-open"

printf '; Nocturo settings\r\n[Orvane]\r\nImageWidth=800\r\nimageheight=600\r\nIMAGESCALE=1.5\r\nrotation=0\r\ntop=40\r\nleft=60\r\nfilter_4=True\r\nfilter_5=true\r\n\r\n[Window]\r\nnote=kept\r\n' \
  >"$work/orvane.ini"

start_display

PATH="$work/bin:$PATH" "$work/nocturo" 2>"$work/stderr" &
app_pid=$!
find_window
check "window position from the settings file" "$X,$Y" "60,40"
check "window width" "$WIDTH" "350"
xprop -id "$W" _NET_WM_ICON | grep -q "Icon (64 x 64)" || { echo "FAIL: no window icon"; fail=1; }
import -window root "$artifacts/e2e-main.png"
# The menu bar's height, measured: the one-pixel rule is the first row that
# is the rule's colour (black) across the whole width.
measure_menu
check "a menu bar above the rule" "$([ -n "$menu" ] && [ "$menu" -ge 10 ] && echo yes)" "yes"
check "client area below the menu bar" "${WIDTH}x$((HEIGHT - ${menu:-0}))" "350x282"

click() { xdotool mousemove --window "$W" "$1" $(($2 + menu)) click 1; sleep 0.15; }
typed() { xdotool type --delay 15 -- "$1"; }
key() { xdotool key "$@"; sleep 0.15; }
opened() {
  for _ in $(seq 100); do [ -e "$work/opened" ] && break; sleep 0.05; done
  cat "$work/opened" 2>/dev/null
  rm -f "$work/opened"
}
survey="$2/cgi-bin/runquery.pl?coordinates=J2000.0"
run_x=215; run_y=240

# 1. A name, with the image fields and filters from the settings file.
click 88 51
typed "M 82; touch $work/x"
click $run_x $run_y
check "address for a name" "$(opened)" \
  "$survey&SURVEY=DSS2+Blue&SURVEY=DSS2+Red&Position=M 82; touch $work/x&pixels=800,600&Size=0.3333,0.2500&Rotation=-0"
[ -e "$work/x" ] && { echo "FAIL: the target name ran a command"; fail=1; }

# 2. Clear, then a position typed with Enter moving between the fields.
click 292 240
click 52 123
typed "12"; key Return; typed "0"; key Return; typed "0"; key Return
typed "-30"; key Return; typed "30"; key Return; typed "0"
click $run_x $run_y
check "address for a position" "$(opened)" \
  "$survey&SURVEY=DSS2+Blue&SURVEY=DSS2+Red&Position=180.0000+-30.5000&pixels=800,600&Size=0.3333,0.2500&Rotation=-0"

# 3. The filter screen: tick SDSSdr7g too (Alt+F), then back.
key alt+f
import -window root "$artifacts/e2e-filters.png"
click $((145 + 10)) $((1 + 73 + 8))
click $((153 + 76)) $((1 + 168 + 12))
click $run_x $run_y
check "filters in list order" "$(opened)" \
  "$survey&SURVEY=DSS2+Blue&SURVEY=DSS2+Red&SURVEY=SDSSdr7g&Position=180.0000+-30.5000&pixels=800,600&Size=0.3333,0.2500&Rotation=-0"

# 4. Nothing in the position: the Data Error box, and nothing opened.
click 292 240
click $run_x $run_y
box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Data Error$' | head -1)
if [ -z "$box" ]; then echo "FAIL: no Data Error box"; fail=1; else
  import -window root "$artifacts/e2e-data-error.png"
  key Return
fi
sleep 0.3
[ -e "$work/opened" ] && { echo "FAIL: an address was opened despite the error"; fail=1; }

# 5. Alt+A: on the main screen it toggles "Always On top" (About stays
# closed), on the filter screen it presses "Clear All".
shot() {  # shot X Y W H: a signature of that part of the client area
  import -window "$W" "$work/shot.png"
  convert "$work/shot.png" -crop "$3x$4+$1+$(($2 + menu))" +repage -format '%#' info:
}
ticked() {  # the tick darkens the inside of the box
  import -window "$W" "$work/shot.png"
  convert "$work/shot.png" -crop "9x9+209+$((205 + menu))" +repage -format '%[fx:mean < 0.85 ? 1 : 0]' info:
}
click 88 51  # the window active again after the box, as a user's click makes it
check "Always On top unticked at first" "$(ticked)" "0"
run_before=$(shot 191 228 49 25)
key alt+a
check "Alt+A ticks Always On top" "$(ticked)" "1"
check "Alt+A on the main screen leaves the main screen" "$(shot 191 228 49 25)" "$run_before"
key alt+a
check "Alt+A again unticks Always On top" "$(ticked)" "0"
key alt+f
key alt+a
click $((28 + 10)) $((1 + 32 + 8))
key alt+r
click 88 51
typed "M 1"
click $run_x $run_y
check "Alt+A on the filter screen cleared every filter" "$(opened)" \
  "$survey&SURVEY=DSS&Position=M 1&pixels=800,600&Size=0.3333,0.2500&Rotation=-0"

# 6. Change the width, leave with Exit (Alt+E), and read the file back.
click 215 67
key ctrl+a
typed "1024"
import -window root "$artifacts/e2e-before-exit.png"
key alt+e
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: Exit did not end the program"; fail=1; fi
app_pid=""
expected=$(printf '; Nocturo settings\r\n[Orvane]\r\nImageWidth=1024\r\nimageheight=600\r\nIMAGESCALE=1.5\r\nrotation=0\r\ntop=40\r\nleft=60\r\nfilter_4=false\r\nfilter_5=false\r\nfilter_1=true\r\nfilter_2=false\r\nfilter_3=false\r\nfilter_6=false\r\nfilter_7=false\r\nfilter_8=false\r\nfilter_9=false\r\nfilter_10=false\r\nfilter_11=false\r\n\r\n[Window]\r\nnote=kept\r\nEND')
check "settings file after Exit" "$(cat "$work/orvane.ini"; printf END)" "$expected"
exit $fail

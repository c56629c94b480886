#!/bin/bash
# The installed program as a user meets it: the Debian package is built,
# unpacked into a scratch root the test user cannot write, and run as an
# unprivileged user with a scratch home under Xvfb. Type a width, leave with
# Exit, find the settings in the user's configuration folder, start again.
# lintian and the desktop validators check the same package.
# Usage: installed_test.sh SOURCE_DIR BUILD_DIR SURVEY_SITE [CMAKE_ARG]...
set -u
src=$1 build=$2 survey=$3
shift 3
source "$(dirname "$0")/xvfb_session.sh"
chmod 755 "$work"  # the unprivileged user goes through it

# 1. The package, built for /usr with this build's sites.
if ! "$src/packaging/build_package.sh" "$src" "$build/package" 2 "$@" >"$work/package.log" 2>&1; then
  tail -30 "$work/package.log"; echo "FAIL: the package did not build"; exit 1
fi
deb=$(ls "$build"/package/nocturo_*_amd64.deb)
echo "package: $deb"

# 2. Its checks.
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "FAIL: lintian"; fail=1; }
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
desktop-file-validate "$root/usr/share/applications/nocturo.desktop" || { echo "FAIL: desktop-file-validate"; fail=1; }
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || { echo "FAIL: appstreamcli validate"; fail=1; }
check "the desktop entry starts the installed program" \
  "$(grep '^Exec=' "$root/usr/share/applications/nocturo.desktop")" "Exec=/usr/bin/nocturo"
for f in usr/bin/nocturo usr/bin/nocturo-url usr/share/nocturo/nocturo.pdf \
         usr/share/man/man1/nocturo.1.gz usr/share/man/man1/nocturo-url.1.gz \
         usr/share/bash-completion/completions/nocturo-url usr/share/doc/nocturo/copyright \
         usr/share/icons/hicolor/48x48/apps/nocturo.png usr/share/icons/hicolor/256x256/apps/nocturo.png; do
  [ -f "$root/$f" ] || { echo "FAIL: the package lacks /$f"; fail=1; }
done
chmod -R a-w "$root"

# 3. The user: nobody when the test runs as root, with a home of its own.
home="$work/home"
mkdir "$home"
config="$home/config"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# An opener that records what it was given.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s" "$1" > "%s/opened"\n' "$home" >"$work/bin/xdg-open"
chmod 755 "$work/bin/xdg-open"
user_env=(env -i PATH="$work/bin:/usr/bin:/bin" HOME="$home" XDG_CONFIG_HOME="$config")

# 4. nocturo-url from the unpacked tree composes the worked example.
check "nocturo-url prints the worked example" \
  "$("${as_user[@]}" "${user_env[@]}" "$root/usr/bin/nocturo-url" --target="M 82" --width=800 \
      --height=600 --scale=1.5 --rotation=0 --filter="DSS2 Red" --filter="DSS2 Blue")" \
  "$survey/cgi-bin/runquery.pl?coordinates=J2000.0&SURVEY=DSS2+Blue&SURVEY=DSS2+Red&Position=M 82&pixels=800,600&Size=0.3333,0.2500&Rotation=-0"

# 5. The window, twice.
start_display

start_window() {
  "${as_user[@]}" "${user_env[@]}" DISPLAY="$DISPLAY" "$root/usr/bin/nocturo" 2>"$work/stderr" &
  app_pid=$!
  find_window 40
  measure_menu
}
# Exit (Alt+E); the status the program ended with.
leave() {
  xdotool key alt+e
  for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: Exit did not end the program"; import -window root "$artifacts/installed-stuck.png"
    fail=1; return
  fi
  wait "$app_pid"
  check "exit status after Exit" "$?" "0"
  app_pid=""
}
width_field() { xdotool mousemove --window "$W" 215 $((67 + menu)) click 1; sleep 0.15; }

settings="$config/nocturo/orvane.ini"
start_window
width_field
xdotool type --delay 15 "777"
import -window root "$artifacts/installed-first.png"
leave
check "settings in the user's configuration folder" "$(grep '^imageWidth=' "$settings" 2>&1)" "imageWidth=777"
[ "$(id -u)" = 0 ] && check "the settings belong to the user" "$(stat -c %U "$settings")" "nobody"
check "the new configuration folder is private" "$(stat -c %a "$config/nocturo" 2>&1)" "700"
written=$(find "$root" -newer "$work/display" -print -quit)
check "nothing written into the program's folders" "$written" ""

# The second start shows the width: a digit typed after it lands behind 777.
start_window
width_field
xdotool key alt+h
for _ in $(seq 300); do [ -s "$home/opened" ] && break; sleep 0.05; done
check "Help opens the installed guide" "$(cat "$home/opened" 2>&1)" "$root/usr/share/nocturo/nocturo.pdf"
xdotool key End
xdotool type --delay 15 "1"
import -window root "$artifacts/installed-second.png"
leave
check "the width came back at the second start" "$(grep '^imageWidth=' "$settings" 2>&1)" "imageWidth=7771"

exit $fail

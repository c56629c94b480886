#!/bin/bash
# Only the window's own files may know TForm1's header or its one instance:
# a feature gets the widgets and callbacks it touches, nothing else.
#   tests/window_features_apart_test.sh APP_FOLDER
set -u
app="$1"
allowed='^(unit1\.cpp|unit1\.h|main\.cpp|application\.cpp)$'
status=0
checked=0
for file in "$app"/*.cpp "$app"/*.h; do
  name=$(basename "$file")
  [[ "$name" =~ $allowed ]] && continue
  checked=$((checked + 1))
  if grep -nE '#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?unit1\.h[">]' "$file"; then
    echo "FAIL: $name includes unit1.h"
    status=1
  fi
  # Whole words only: TForm1, the class, is not its instance.
  if grep -nwE 'Form1' "$file"; then
    echo "FAIL: $name names Form1"
    status=1
  fi
done
# A wrong folder would pass with nothing checked.
if [ "$checked" -lt 5 ]; then
  echo "FAIL: only $checked files found in $app"
  status=1
fi
[ "$status" = 0 ] && echo "ok: $checked files of $app know the window only by what they are handed"
exit $status

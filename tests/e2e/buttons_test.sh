#!/usr/bin/env bash
# A Button in app run's real window under Xvfb and openbox: a click prints
# its callback line; a press on it, moved off before the release, clicks
# nothing.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
e2e_start

cat >"$work/tree.json" <<'JSON'
{"type":"box","name":"root","children":[
  {"widget":"Button","name":"ok","new":["OK"],"calls":[["on_click"]],"styles":{"width":100,"height":40}},
  {"widget":"Button","name":"next","new":["Next"],"calls":[["on_click"]],"styles":{"width":100,"height":40}}]}
JSON
# As in app_input_test.sh: real X input leaves blocks of a system library
# the leak report cannot name.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
app_start "lumbra e2e buttons" --tree "$work/tree.json" --size 320x240
xdotool windowactivate --sync "$window" >/dev/null 2>&1

clicks() { grep -c '^ok: on_click$' "$work/app.out"; }
clicks_are() { [ "$(clicks)" = "$1" ]; }

xdotool mousemove --window "$window" 20 20 click 1
wait_for 10 clicks_are 1
check click 0 1 -- clicks

# Pressed on the button, released off it: no click. A click on the next
# button after it shows the release was handled.
xdotool mousemove --window "$window" 20 20 mousedown 1
xdotool mousemove --window "$window" 250 200 mouseup 1
xdotool mousemove --window "$window" 20 60 click 1
wait_for 10 grep -qx 'next: on_click' "$work/app.out"
check released-off 0 1 -- clicks
check next 0 'next: on_click' -- grep -x 'next: on_click' "$work/app.out"

finish

#!/usr/bin/env bash
# The developer panel in a real window under Xvfb and openbox: F12 shows it
# docked at the right edge, and its grip dragged past the window's left
# edge stops it at 600 px.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need import convert
e2e_start

cat >"$work/tree.json" <<'JSON'
{"type":"box","name":"root","color":"#F0F0F0"}
JSON
app_start "lumbra e2e devtools" --tree "$work/tree.json" --size 800x400

# The panel darkens what lies under it; the application keeps its colour.
dark() {
  local rgb
  rgb="$(screen_pixel "$1" "$2")" || return 1
  IFS=, read -r r g b <<<"$rgb"
  [ "$r" -lt 120 ] && [ "$g" -lt 120 ] && [ "$b" -lt 120 ]
}

wait_for 10 pixel_is 500 380 240,240,240
xdotool mousemove --window "$window" 100 380 click 1
xdotool key F12
# 350 px wide: the panel starts at x 450.
check panel-shown 0 "" -- wait_for 10 dark 460 380
check app-left-of-panel 0 "240,240,240" -- screen_pixel 440 380

# The grip spans 446 to 452; the drag ends left of the window.
xdotool mousemove --window "$window" 449 380 mousedown 1
for x in 400 300 200 100 0 -100; do xdotool mousemove --window "$window" -- "$x" 380; done
xdotool mouseup 1
# 600 px wide: the panel starts at x 200.
check panel-600-wide 0 "" -- wait_for 10 dark 205 380
check app-left-of-wide-panel 0 "240,240,240" -- screen_pixel 195 380

finish

#!/usr/bin/env bash
# app run with the overlay widgets under Xvfb and openbox: dragging a
# floating window's title bar moves its white area, a drag released outside
# the OS window ends the move, a press beside the window reaches the page,
# an open confirm dialog dims the page until Escape, and the same window in
# a secondary window moves there too.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need import convert
e2e_start
# As in the input test: the real X session leaves unloaded-library blocks
# that the leak report cannot name; leaks stay checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

blue=32,96,192
white=255,255,255
# A blue page with a box that turns red on a press, and a 300 x 200 window
# at (200, 150); its content lies from y 186 down.
page() {  # page OPEN POSITION: the tree with signals of those names
  cat <<JSON
{"type":"box","name":"root","color":"#2060C0","signals":{"$1":true,"$2":[200,150]},"children":[
  {"type":"box","name":"flip","size":[80,40],"color":"#C0C020","toggle":{"MouseDown":"#C02020"}},
  {"widget":"FloatingWindow","name":"w","new":["Tools"],"calls":[["open",{"signal":"$1"}],
   ["position",{"signal":"$2"}]]}]}
JSON
}
page o pos >"$work/page.json"
page side_o side_pos >"$work/side.json"
app_start "lumbra e2e overlays" --tree "$work/page.json" --size 640x480 --secondary "$work/side.json"
xdotool windowactivate --sync "$window" >/dev/null 2>&1

wait_for 10 pixel_is 350 300 "$white"
check window-white 0 "$white" -- screen_pixel 350 300
check page-blue 0 "$blue" -- screen_pixel 100 300

# The title bar dragged by (100, 50): the white area follows.
xdotool mousemove --window "$window" 260 160 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove --window "$window" $((260 + 10 * step)) $((160 + 5 * step)); done
xdotool mouseup 1
wait_for 10 pixel_is 580 380 "$white"
check moved-there 0 "$white" -- screen_pixel 580 380
check left-here 0 "$blue" -- screen_pixel 220 300

# Released outside the OS window: the move ends there, and the pointer
# coming back does not drag the window along.
xdotool mousemove --window "$window" 360 210 mousedown 1
for x in 400 450 500 550 600 650; do xdotool mousemove --window "$window" $x 210; done
xdotool mouseup 1
wait_for 10 pixel_is 620 300 "$white"
xdotool mousemove --window "$window" 400 260
xdotool mousemove --window "$window" 300 260
check still-there 0 "$white" -- screen_pixel 620 300
check not-dragged-back 0 "$blue" -- screen_pixel 300 300

# A press beside the window reaches the page's box.
xdotool mousemove --window "$window" 40 20 click 1
wait_for 10 pixel_is 40 20 192,32,32
check page-pressed 0 192,32,32 -- screen_pixel 40 20

# The same window in the secondary window moves there too.
side="$(xdotool search --name '^secondary$' | head -n1)"
xdotool windowactivate --sync "$side" >/dev/null 2>&1
side_pixel() {
  xdotool mousemove --window "$side" "$1" "$2" || return 1
  eval "$(xdotool getmouselocation --shell)"
  import -window root "$work/root.png" || return 1
  convert "$work/root.png" -format "%[fx:int(255*p{$X,$Y}.r)],%[fx:int(255*p{$X,$Y}.g)],%[fx:int(255*p{$X,$Y}.b)]" info:
}
side_is() { [ "$(side_pixel "$1" "$2")" = "$3" ]; }
# 320 x 240: the window at (200, 150) shows its title bar's left part.
# Pressed only once the secondary window is on top and drawn.
wait_for 10 side_is 230 200 "$white"
xdotool mousemove --window "$side" 230 160 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove --window "$side" $((230 - 15 * step)) $((160 - 10 * step)); done
xdotool mouseup 1
wait_for 10 side_is 100 150 "$white"
check secondary-moved 0 "$white" -- side_pixel 100 150
xdotool windowactivate --sync "$window" >/dev/null 2>&1
check main-kept 0 "$white" -- screen_pixel 620 300
xdotool key --clearmodifiers alt+F4
wait "$app_pid"

# A confirm dialog dims the page until Escape closes it.
cat >"$work/dialog.json" <<'JSON'
{"type":"box","name":"root","color":"#2060C0","signals":{"o":true},"children":[
  {"widget":"ConfirmDialog","name":"cd","new":["Delete","Delete it?",{"signal":"o"}]}]}
JSON
app_start "lumbra e2e dialog" --tree "$work/dialog.json" --size 640x480
xdotool windowactivate --sync "$window" >/dev/null 2>&1
dimmed() { local p; p="$(screen_pixel 20 20)" && [ -n "$p" ] && [ "$p" != "$blue" ]; }
wait_for 10 dimmed
check dimmed 0 '' -- sh -c "[ '$(screen_pixel 20 20)' != '$blue' ]"
xdotool key Escape
wait_for 10 pixel_is 20 20 "$blue"
check undimmed 0 "$blue" -- screen_pixel 20 20

finish

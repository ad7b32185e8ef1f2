#!/usr/bin/env bash
# app run's input under Xvfb and openbox: typed keys reach the focused
# input as characters then keys, Tab moves focus between two inputs, a click
# flips a box's colour on screen, F11 fills the screen, dragging a box asking
# for a window drag moves the window, and the window manager's close ends
# the process with 0.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need import convert
e2e_start

cat >"$work/tree.json" <<'JSON'
{"type":"box","name":"root","color":"#F0F0F0","children":[
  {"type":"input","name":"a","size":[100,30],"color":"#FFFFFF"},
  {"type":"input","name":"b","size":[100,30],"color":"#E0E0E0"},
  {"type":"box","name":"flip","size":[80,40],"color":"#2060C0","toggle":{"MouseDown":"#C02020"}},
  {"type":"box","name":"grip","size":[120,40],"color":"#20A040","request":{"MouseDown":"drag"}}]}
JSON
# Under the sanitizer build, the input this script sends in a real X session
# leaves two small blocks in a system library unloaded before the exit, so
# the leak report has no module name to suppress and would turn the exit
# status checked below into 1. Leaks stay checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
app_start "lumbra e2e input" --tree "$work/tree.json" --size 320x240
xdotool windowactivate --sync "$window" >/dev/null 2>&1

# lines ELEMENT PATTERN: the element's output lines whose event matches.
lines() { grep -E "^$1: ($2)" "$work/app.out"; }
# has_lines COUNT ELEMENT PATTERN: for wait_for.
has_lines() { [ "$(lines "$2" "$3" | wc -l)" -ge "$1" ]; }
# geometry FIELDS: the window's geometry fields, e.g. "WIDTH HEIGHT".
geometry() {
  local f
  eval "$(xdotool getwindowgeometry --shell "$window")"
  for f in "$@"; do printf '%s=%s ' "$f" "${!f}"; done | sed 's/ $//'
}
geometry_is() { [ "$(geometry "${@:2}")" = "$1" ]; }

# Focus the first input by a click, then type into it.
xdotool mousemove --window "$window" 50 15 click 1
wait_for 10 has_lines 1 a 'FocusGained'
xdotool type --delay 50 ab
wait_for 10 has_lines 4 a 'CharInput|KeyDown'
check typed 0 "a: CharInput('a')
a: KeyDown(A)
a: CharInput('b')
a: KeyDown(B)" -- lines a 'CharInput|KeyDown'

# Tab: focus leaves a for b, and Tab itself is no key event.
xdotool key Tab
wait_for 10 has_lines 1 b 'FocusGained'
check tab-focus 0 "a: FocusGained
a: FocusLost
b: FocusGained" -- lines '[ab]' 'FocusGained|FocusLost'
check tab-no-key 1 '' -- lines '[ab]' 'KeyDown\(Tab\)'

# A click flips the box's colour, a second one flips it back.
check box-before 0 32,96,192 -- screen_pixel 40 80
xdotool mousemove --window "$window" 40 80 click 1
wait_for 10 pixel_is 40 80 192,32,32
check box-flipped 0 192,32,32 -- screen_pixel 40 80
xdotool mousemove --window "$window" 40 80 click 1
wait_for 10 pixel_is 40 80 32,96,192
check box-flipped-back 0 32,96,192 -- screen_pixel 40 80

# F11 makes the window the screen's size, F11 again restores it.
xdotool key F11
wait_for 10 geometry_is "WIDTH=1024 HEIGHT=768" WIDTH HEIGHT
check fullscreen 0 "WIDTH=1024 HEIGHT=768" -- geometry WIDTH HEIGHT
xdotool key F11
wait_for 10 geometry_is "WIDTH=320 HEIGHT=240" WIDTH HEIGHT
check restored 0 "WIDTH=320 HEIGHT=240" -- geometry WIDTH HEIGHT

# Dragging the grip moves the window by about the pointer's way.
eval "$(xdotool getwindowgeometry --shell "$window")"
x0=$X y0=$Y
moved() { [ "$(geometry X Y)" != "X=$x0 Y=$y0" ]; }
xdotool mousemove --window "$window" 60 120 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- 10 6; done
xdotool mouseup 1
wait_for 10 moved
eval "$(xdotool getwindowgeometry --shell "$window")"
dx=$((X - x0)) dy=$((Y - y0))
check dragged 0 'moved' -- sh -c "[ $dx -ge 80 ] && [ $dx -le 120 ] && [ $dy -ge 40 ] && [ $dy -le 80 ] && echo moved || echo 'moved by $dx,$dy'"

# The window manager's close ends the process with 0 after `exit`.
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
wait "$app_pid"
rc=$?
check close-rc 0 0 -- echo "$rc"
check close-exit 0 exit -- tail -n1 "$work/app.out"

finish

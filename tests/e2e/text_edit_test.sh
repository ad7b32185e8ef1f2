#!/usr/bin/env bash
# app run with a text field, a password field and an editor under Xvfb and
# openbox: typed text arrives as on_change lines, a clipboard text pasted
# with Ctrl+V loses its control characters, Ctrl+A, Ctrl+C copies the
# field's text but not the password's, Tab out submits, and Enter in the
# editor adds a line.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need xclip
e2e_start

cat >"$work/tree.json" <<'JSON'
{"widget":"Column","name":"col","children":[
  {"widget":"TextField","name":"f","new":[""],"calls":[["width",200],["on_change"],["on_submit"]]},
  {"widget":"TextField","name":"p","new":["secret"],"calls":[["width",200],["password",true],["on_change"]]},
  {"widget":"MultilineTextEdit","name":"e","new":["log"],"calls":[["min_rows",3],["on_change"]]}]}
JSON
# As in app_input_test.sh: the real X session leaves blocks in an unloaded
# system library that the leak report cannot name.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
app_start "lumbra e2e text" --tree "$work/tree.json" --size 320x240
xdotool windowactivate --sync "$window" >/dev/null 2>&1

lines() { grep -E "^$1: ($2)" "$work/app.out"; }
has_lines() { [ "$(lines "$2" "$3" | wc -l)" -ge "$1" ]; }
clipboard_is() { [ "$(xclip -o -selection clipboard)" = "$1" ]; }

xdotool mousemove --window "$window" 100 20 click 1
xdotool type --delay 50 ab
wait_for 10 has_lines 2 f 'on_change'
check typed 0 'f: on_change "a"
f: on_change "ab"' -- lines f 'on_change'

printf 'x\ty\az\r\n' | xclip -selection clipboard
xdotool key ctrl+v
wait_for 10 has_lines 3 f 'on_change'
check pasted-filtered 0 'f: on_change "abxyz "' -- lines f 'on_change "abx'

xdotool key ctrl+a ctrl+c
wait_for 10 clipboard_is "abxyz "
check copied 0 'abxyz ' -- xclip -o -selection clipboard

xdotool key Tab
wait_for 10 has_lines 1 f 'on_submit'
check tab-submits 0 'f: on_submit "abxyz "' -- lines f 'on_submit'

# The password field is focused now: its text never reaches the clipboard.
xdotool key ctrl+a ctrl+c
xdotool mousemove --window "$window" 100 100 click 1
xdotool key End Return
wait_for 10 has_lines 1 e 'on_change'
check editor-enter 0 'e: on_change "log\n"' -- lines e 'on_change'
check password-not-copied 0 'abxyz ' -- xclip -o -selection clipboard
check password-unchanged 1 '' -- lines p 'on_change'

finish

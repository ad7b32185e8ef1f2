#!/usr/bin/env bash
# lumbra2-inspect widget replay and the widget node form: containers laid
# out and dumped, signals and rebuilds, callback lines, the frame's display
# list, and widget nodes in the trees of input, focus, a11y and app.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

tree row '{"widget":"Row","name":"r","children":[
  {"type":"box","name":"a","size":[40,10]},
  {"type":"box","name":"b","size":[30,20]},
  {"widget":"ShowIf","name":"s","new":[{"signal":"v","value":1}],"children":[{"type":"box","name":"c","size":[5,5]}]}]}'
# A row centres its children across; a ShowIf whose signal holds another
# value is hidden with its child, and shows it once the signal says so.
check_stdin row-hidden 0 'Row r 0,0,70,20
  Box a 0,5,40,10
  Box b 40,0,30,20
  ShowIf s hidden
signal v 0' '' -- "$tool" widget replay --tree "$dir/row.json" --dump
check_stdin row-shown 0 'Row r 0,0,75,20
  Box a 0,5,40,10
  Box b 40,0,30,20
  ShowIf s 70,7.5,5,5
    Box c 70,7.5,5,5
signal v 1' '5 signal v 1' -- "$tool" widget replay --tree "$dir/row.json" --dump

# A Reactive reads its signal, builds the child of that index (the last one
# past the end) and runs again only when the value really changes; an `end`
# line stops the script.
tree reactive '{"widget":"Column","name":"col","signals":{"v":1},"children":[
  {"widget":"Reactive","name":"re","new":[{"signal":"v"}],"children":[
    {"type":"box","name":"zero","size":[10,10]},
    {"widget":"Padding","name":"one","new":[4],"children":[{"type":"box","name":"in","size":[20,20]}]}]}]}'
check_stdin reactive-rebuilds 0 're: build 1
re: build 0
re: build 7
Column col 0,0,28,28
  Reactive re 0,0,28,28
    Padding one 0,0,28,28
      Box in 4,4,20,20
signal v 7' $'10 signal v 1\n20 signal v 0\n30 signal v 7\n40 end\n50 signal v 0' \
  -- "$tool" widget replay --tree "$dir/reactive.json" --dump
check_stdin reactive-plain 0 're: build' '' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"Reactive","name":"re","children":[{"type":"box"}]}')

# Callbacks print their lines; one given a signal and a value sets it, and
# what reads the signal is built again.
tree probe '{"widget":"Column","name":"col","children":[
  {"widget":"Probe","name":"p","calls":[["on_click",{"signal":"v","value":1}],["on_press_at"],["size",40,20]]},
  {"widget":"Reactive","name":"re","new":[{"signal":"v"}],"children":[
    {"type":"box","name":"zero","size":[10,10]},
    {"type":"box","name":"one","size":[20,20],"color":"#00FF00"}]}]}'
check_stdin probe-callbacks 0 're: build 0
p: on_press_at 5,5
p: on_click
re: build 1
Column col 0,0,40,40
  Probe p 0,0,40,20
  Reactive re 0,20,20,20
    Box one 0,20,20,20
signal v 1
main rect 0,0,40,20 0,0,1,1
main rect 0,20,20,20 0,1,0,1' $'0 move 5 5\n10 press left\n20 release left' \
  -- "$tool" widget replay --tree "$dir/probe.json" --dump --draw --size 400x300
# A release outside calls nothing.
check_stdin probe-outside 0 're: build 0
p: on_press_at 5,5' $'0 move 5 5\n10 press left\n15 move 100 100\n20 release left' \
  -- "$tool" widget replay --tree "$dir/probe.json" --size 400x300

# The display list: clips around clipped children, linear colours, radii
# of a rounded clip.
tree padding '{"widget":"Padding","name":"p","new":[8],"calls":[["top",0],["clip",true]],"children":[
  {"type":"box","name":"a","size":[40,10],"color":"#FF0000"}]}'
check_stdin padding-draw 0 'Padding p 0,0,56,18
  Box a 8,0,40,10
main clip 0,0,56,18
main rect 8,0,40,10 1,0,0,1
main pop_clip' '' -- "$tool" widget replay --tree "$dir/padding.json" --dump --draw --size 100x50

# Style: a sheet's gap over the builder's, an inline style over both.
tree styled '{"widget":"Row","name":"r","classes":["g"],"calls":[["gap",4]],"children":[
  {"type":"box","name":"a","size":[40,10]},{"type":"box","name":"b","size":[30,20]}]}'
printf '.g { gap: 12px; }' >"$dir/gap.zss"
check_stdin sheet-gap 0 'Row r 0,0,82,20
  Box a 0,5,40,10
  Box b 52,0,30,20' '' -- "$tool" widget replay --tree "$dir/styled.json" --sheet "$dir/gap.zss" --dump
tree inline '{"widget":"Row","name":"r","styles":{"gap":20},"calls":[["gap",4]],"children":[
  {"type":"box","name":"a","size":[40,10]},{"type":"box","name":"b","size":[30,20]}]}'
check_stdin inline-gap 0 'Row r 0,0,90,20
  Box a 0,5,40,10
  Box b 60,0,30,20' '' -- "$tool" widget replay --tree "$dir/inline.json" --dump
printf '.g { gap: 12px;\n' >"$dir/open.zss"
check_stdin sheet-warning 1 'warning 2 UnclosedBlock(".g", 2)' '' \
  -- "$tool" widget replay --tree "$dir/styled.json" --sheet "$dir/open.zss" --dump

check_stdin clipboard 0 'clipboard "zwei Wörter"' '' -- "$tool" widget replay --clipboard 'zwei Wörter'

# A column half as wide as a 400-wide window keeps all of its 200 pixels:
# a press at x 150 reaches the 180-wide box inside it.
tree half '{"widget":"Column","name":"c","styles":{"width":"50%"},"children":[{"type":"box","name":"in","size":[180,30]}]}'
check_stdin half-dump 0 'Column c 0,0,200,30
  Box in 0,0,180,30' '' -- "$tool" widget replay --tree "$dir/half.json" --dump --size 400x300
check_stdin half-press 0 'in: MouseMove((150.0, 10.0))
in: MouseDown { button: Left, position: (150.0, 10.0) }' $'0 move 150 10\n1 press left' \
  -- "$tool" input replay --tree "$dir/half.json" --size 400x300

# In input replay the callback lines fall in with the event and window lines.
tree inbox '{"type":"box","name":"root","children":[{"widget":"Probe","name":"p","calls":[["on_click"]]}]}'
check_stdin input-callback 0 'root: MouseMove((5.0, 5.0))
window: set_cursor_icon(Pointer)
p: on_click' $'0 move 5 5\n1 press left\n2 release left' -- "$tool" input replay --tree "$dir/inbox.json" --size 200x100

# Widget nodes in the other trees: focus order, the accessibility mirror
# and the first frame, named after their nodes.
tree form '{"widget":"Row","name":"r","children":[
  {"type":"button","name":"ok","size":[80,30],"label":"OK","color":"#2060C0"},
  {"widget":"Padding","name":"p","new":[4],"children":[{"type":"input","name":"field","size":[100,20],"color":"#C02020"}]}]}'
check focus-order 0 'ok
field' -- "$tool" focus order --tree "$dir/form.json"
check a11y-tree 0 'Window r - - (0.0, 0.0, 0.0, 0.0)
  Button ok "OK" - (0.0, 0.0, 80.0, 30.0)
  TextInput field - - (84.0, 5.0, 100.0, 20.0)' -- "$tool" a11y tree --tree "$dir/form.json"
check shot 0 "wrote $dir/form.png 200x100" -- "$tool" app shot --tree "$dir/form.json" --size 200x100 --out "$dir/form.png"
if command -v convert >/dev/null; then
  pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
  check shot-button 0 '32,96,192' -- pixel "$dir/form.png" 10 10
  check shot-field 0 '192,32,32' -- pixel "$dir/form.png" 90 10
fi

# Refused trees and scripts: the culprit on stderr, exit 1.
bad() {  # bad NAME REASON JSON [EVENTS]
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "printf '%s' '${4:-}' | '$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null"
}
bad unknown-widget 'unknown widget Rowz' '{"widget":"Rowz"}'
bad unknown-method 'Row: unknown method gapp' '{"widget":"Row","calls":[["gapp",1]]}'
bad unknown-field 'Row: unknown field colour' '{"widget":"Row","colour":1}'
bad bad-number 'Row: gap: expected a number, got "x"' '{"widget":"Row","calls":[["gap","x"]]}'
bad bad-enumerator 'Row: main_align: unknown value Middle' '{"widget":"Row","calls":[["main_align","Middle"]]}'
bad bad-size 'Column: width: expected a number of pixels or a percentage ("50%"), got "wide"' \
  '{"widget":"Column","calls":[["width","wide"]]}'
bad arg-count 'Padding: takes 0 to 1 arguments, got 2' '{"widget":"Padding","new":[1,2]}'
bad no-children 'Probe: takes no children' '{"widget":"Probe","children":[{"type":"box"}]}'
bad show-if-signal 'ShowIf: expected {"signal": S, "value": V}, got {"signal":"s"}' \
  '{"widget":"ShowIf","new":[{"signal":"s"}]}'
bad signal-callback 'Probe: on_click: {"signal": S} needs a callback of one number' \
  '{"widget":"Probe","calls":[["on_click",{"signal":"s"}]]}'
bad reactive-empty 'Reactive: needs a child' '{"widget":"Reactive"}'
# Every child of a Reactive is checked, not only the one it builds first.
bad reactive-later-child 'unknown field x' '{"widget":"Reactive","children":[{"type":"box"},{"type":"box","x":1}]}'
bad box-in-widget 'unknown type panel' '{"widget":"Stack","children":[{"type":"panel"}]}'
bad widget-in-box 'Row: unknown method gapp' '{"type":"box","children":[{"widget":"Row","calls":[["gapp",1]]}]}'
bad unknown-signal 'unknown signal w' '{"widget":"Row"}' '0 signal w 1'
bad signal-line 'signal S V: 0 signal v x' '{"widget":"Row"}' '0 signal v x'
check signal-in-input 1 '' -- sh -c "printf '0 signal v 1' | '$tool' input replay 2>/dev/null"

check usage-size 2 '' -- "$tool" widget replay --size 0x10
check usage-measurer 2 '' -- "$tool" widget replay --measurer wide
check usage-extra 2 '' -- "$tool" widget replay extra
check usage-sub 2 '' -- "$tool" widget play

finish

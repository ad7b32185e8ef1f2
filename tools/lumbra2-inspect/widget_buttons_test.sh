#!/usr/bin/env bash
# lumbra2-inspect widget replay with the buttons and the decorated box:
# clicks and their callback lines, the state words of --dump, a selection
# signal, the segmented button's segments, the tool button's size, the
# box's hover look, and refused nodes.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}
printf '%s' 'Button { width: 100px; height: 40px }' >"$dir/s.zss"

# A press and a release inside click once, then with the release point.
tree ok '{"widget":"Button","name":"ok","new":["OK"],"calls":[["on_click"],["on_click_at"]]}'
check_stdin button-click 0 'ok: on_click
ok: on_click_at 10,10
Button ok 0,0,100,40 hovered' $'0 move 10 10\n1 press left\n2 release left' \
  -- "$tool" widget replay --tree "$dir/ok.json" --sheet "$dir/s.zss" --dump
check_stdin button-pressed 0 'Button ok 0,0,100,40 hovered pressed
main text 12,13,76,14 1,1,1,1 size=14 weight=400 align=5 "OK"' $'0 move 10 10\n1 press left' \
  -- "$tool" widget replay --tree "$dir/ok.json" --sheet "$dir/s.zss" --dump --draw
# Off the button before the release: no click, not pressed.
check_stdin button-released-off 0 'Button ok 0,0,100,40' $'0 move 10 10\n1 press left\n2 move 150 10\n3 release left' \
  -- "$tool" widget replay --tree "$dir/ok.json" --sheet "$dir/s.zss" --dump --size 200x100

# Without a measurer a character is 0.6 x 14 wide, the icon 18 + 8; a
# button bound to a signal is selected once it holds its value.
tree row '{"widget":"Row","name":"r","signals":{"page":0},"children":[
  {"widget":"Button","name":"a","new":["A"],"calls":[["selected_when",{"signal":"page","value":1}],["icon","x"]]},
  {"widget":"Button","name":"b","new":["Bee"],"calls":[["disabled",true],["class","x y"]]}]}'
check_stdin button-selected 0 'Row r 0,0,123.600006,32.800003
  Button a 0,0,66.4,32.800003 selected
  Button b 66.4,0,57.2,32.800003 disabled
signal page 1' '5 signal page 1' -- "$tool" widget replay --tree "$dir/row.json" --dump
check_stdin button-disabled-click 0 'Row r 0,0,123.600006,32.800003
  Button a 0,0,66.4,32.800003
  Button b 66.4,0,57.2,32.800003 disabled
signal page 0' $'0 move 70 10\n1 press left\n2 release left' -- "$tool" widget replay --tree "$dir/row.json" --dump

# A click on another segment reports its index; the accessibility mirror
# names the segments.
tree seg '{"widget":"SegmentedButton","name":"seg","new":[["Day","Week",["Month","M"]]],"calls":[["on_change"]]}'
check_stdin segmented-click 0 'seg: on_change 2
SegmentedButton seg 0,0,300,36 hovered=2 value=2' $'0 move 250 10\n1 press left\n2 release left' \
  -- "$tool" widget replay --tree "$dir/seg.json" --size 300x100 --dump
check_stdin segmented-selected 0 'SegmentedButton seg 0,0,300,36 value=1' '' \
  -- "$tool" widget replay --size 300x100 --dump --tree \
  <(printf '%s' '{"widget":"SegmentedButton","name":"seg","new":[["a","b"]],"calls":[["selected_index",1]]}')
check segmented-a11y 0 'RadioGroup seg "Segmented button: Day, Week, Month" - (0.0, 0.0, 1280.0, 36.0)' \
  -- "$tool" a11y tree --tree "$dir/seg.json"

# A tool button is its size plus 8, and 8 a label character more.
tree tool '{"widget":"ToolButton","name":"t","new":["x"],"calls":[["label","abc"],["on_click"],["on_click_at"]]}'
check_stdin tool-click 0 't: on_click
t: on_click_at 5,5
ToolButton t 0,0,70,40 hovered' $'0 move 5 5\n1 press left\n2 release left' \
  -- "$tool" widget replay --tree "$dir/tool.json" --dump
check_stdin tool-active 0 'ToolButton t 0,0,30,30 disabled active' '0 move 5 5' \
  -- "$tool" widget replay --dump --tree \
  <(printf '%s' '{"widget":"ToolButton","name":"t","new":["x"],"calls":[["size",22],["active",true],["disabled",true]]}')

# The box takes its child plus padding and shows its hover colour.
tree box '{"widget":"DecoratedBox","name":"card","children":[{"type":"box","name":"in","size":[30,20]}]}'
printf '%s' 'DecoratedBox { padding-left: 5px; padding-top: 5px; padding-right: 5px; padding-bottom: 5px;
  background-color: #000000 } DecoratedBox:hover { background-color: #FFFFFF }' >"$dir/box.zss"
check_stdin box-hovered 0 'DecoratedBox card 0,0,40,30 hovered
  Box in 5,5,30,20
main rect 0,0,40,30 1,1,1,1' '0 move 2 2' \
  -- "$tool" widget replay --tree "$dir/box.json" --sheet "$dir/box.zss" --dump --draw
check_stdin box-plain 0 'DecoratedBox card 0,0,30,20
  Box in 0,0,30,20' '' -- "$tool" widget replay --tree "$dir/box.json" --dump

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null </dev/null"
}
bad button-method 'Button: unknown method colour' '{"widget":"Button","new":["a"],"calls":[["colour","x"]]}'
bad button-children 'Button: takes no children' '{"widget":"Button","new":["a"],"children":[{"type":"box"}]}'
bad segment-item 'SegmentedButton: a segment is a text or [label, icon]' '{"widget":"SegmentedButton","new":[[1]]}'
bad segment-index 'SegmentedButton: selected_index: the index must be a whole number, not negative' \
  '{"widget":"SegmentedButton","new":[["a"]],"calls":[["selected_index",-1]]}'
bad tool-new 'ToolButton: takes 1 argument, got 0' '{"widget":"ToolButton"}'

finish

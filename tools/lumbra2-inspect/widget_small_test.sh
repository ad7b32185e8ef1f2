#!/usr/bin/env bash
# lumbra2-inspect widget replay with the small widgets: the gesture
# detector's callbacks, an animated size stopped mid-glide, text and rich
# tooltips, the spin box's steps, repeat and edit, the checkbox and toggle.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

# A click inside: the release first, then the three click forms; the back
# action answers true unless told otherwise.
tree gd '{"widget":"GestureDetector","name":"gd","calls":[["on_click"],["on_click_at"],["on_click_with_bounds"],
  ["on_hover"],["on_press"],["on_release"],["on_back"]],"children":[{"type":"box","name":"b","size":[100,50]}]}'
check_stdin gd-click 0 'gd: on_hover true
gd: on_press 20,30
gd: on_release 20,30
gd: on_click
gd: on_click_at 20,30
gd: on_click_with_bounds 20,30 0,0,100,50
gd: on_back
GestureDetector gd 0,0,100,50 hovered
  Box b 0,0,100,50' $'0 move 20 30\n10 press left\n20 release left\n30 back' \
  -- "$tool" widget replay --tree "$dir/gd.json" --dump
# Dragged out before the release: no click, and the press is over.
check_stdin gd-drag-out 0 'gd: on_hover true
gd: on_press 20,30
gd: on_hover false
gd: on_release 150,30
GestureDetector gd 0,0,100,50
  Box b 0,0,100,50' $'0 move 20 30\n10 press left\n20 move 150 30\n30 release left' \
  -- "$tool" widget replay --tree "$dir/gd.json" --dump
check_stdin gd-held 0 'GestureDetector gd 0,0,100,50 hovered pressed
  Box b 0,0,100,50' $'0 move 20 30\n10 press left' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"GestureDetector","name":"gd","calls":[["on_back",false],["cursor","text"]],
    "children":[{"type":"box","name":"b","size":[100,50]}]}') --dump
check_stdin gd-bad-cursor 1 '' '' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"GestureDetector","calls":[["cursor","hand"]]}')

# A section shown at 0 glides open over 100 ms; `end` stops it at 48 ms
# (three frames), else it ends at the full height.
tree as '{"widget":"AnimatedSize","name":"as","calls":[["easing","Linear"],["duration_ms",100]],
  "new":[{"widget":"ShowIf","name":"s","new":[{"signal":"v","value":1}],"children":[{"type":"box","name":"b","size":[100,60]}]}]}'
check_stdin as-mid-flight 0 'AnimatedSize as 0,0,100,28.8 size=100,28.8 animating
  ShowIf s 0,0,100,60
    Box b 0,0,100,60
signal v 1' $'0 signal v 1\n50 end' -- "$tool" widget replay --tree "$dir/as.json" --dump
check_stdin as-ended 0 'AnimatedSize as 0,0,100,60 size=100,60
  ShowIf s 0,0,100,60
    Box b 0,0,100,60
signal v 1' '0 signal v 1' -- "$tool" widget replay --tree "$dir/as.json" --dump

# Without a measurer ten characters are 72 wide: the box above a 40 x 20
# trigger, centred, after 500 ms of rest and not before.
tree tip '{"widget":"Tooltip","name":"t","new":[{"type":"box","name":"b","size":[40,20]},"abcdefghij"],
  "calls":[["position","Top"]]}'
check_stdin tip-waiting 0 'Tooltip t 0,0,40,20 hovered
  Box b 0,0,40,20' $'0 move 5 5\n400 end' -- "$tool" widget replay --tree "$dir/tip.json" --dump
check_stdin tip-shown 0 'Tooltip t 0,0,40,20 hovered shown box=-24,-34,88,28
  Box b 0,0,40,20' $'0 move 5 5\n520 end' -- "$tool" widget replay --tree "$dir/tip.json" --dump
# A rich box right of the trigger is centred on it and holds its content.
check_stdin tip-rich 0 'Padding Padding 0,0,240,220
  Tooltip t 100,100,40,20 hovered shown box=146,72,116,76
    Box trigger 100,100,40,20
    Box content 154,80,100,60
overlay t 146,72,116,76 -' $'0 move 105 105\n200 move 106 105\n300 end' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"Padding","new":[100],"children":[{"widget":"Tooltip","name":"t","new":[
    {"type":"box","name":"trigger","size":[40,20]},{"type":"box","name":"content","size":[100,60]}],
    "calls":[["position","Right"],["delay_ms",100]]}]}') --dump

# Plus held: a step at once, at 0.4 s and at 0.48 s; two quick clicks make
# two steps; typing goes into the edit at the caret.
tree sb '{"widget":"SpinBox","name":"sb","calls":[["value",5],["min",1],["max",10],["width",200],["on_change"]]}'
check_stdin sb-held 0 'sb: on_change 6
sb: on_change 7
sb: on_change 8
SpinBox sb 0,0,200,40 value=8 hovered=plus pressed=plus repeat' $'0 move 186 20\n10 press left\n510 end' \
  -- "$tool" widget replay --tree "$dir/sb.json" --dump
check_stdin sb-quick-clicks 0 'sb: on_change 6
sb: on_change 7
SpinBox sb 0,0,200,40 value=7 hovered=plus' $'0 move 186 20\n10 press left\n20 release left\n100 press left\n110 release left' \
  -- "$tool" widget replay --tree "$dir/sb.json" --dump
check_stdin sb-editing 0 'SpinBox sb 0,0,200,40 value=5 editing text="57" caret=2
overlay sb 0,0,200,40 -' \
  $'0 move 100 20\n10 press left\n20 release left\n30 text "7"\n40 end' -- "$tool" widget replay --tree "$dir/sb.json" --dump
check_stdin sb-committed 0 'sb: on_change 10
SpinBox sb 0,0,200,40 value=10' \
  $'0 move 100 20\n10 press left\n20 release left\n30 text "7"\n40 key Enter down' -- "$tool" widget replay --tree "$dir/sb.json" --dump

# The checkbox flips on the press and its mark starts moving; a toggle
# disabled and on keeps its knob right on the off track, grey at 60 %.
check_stdin cb-press 0 'cb: on_change true
Checkbox cb 0,0,64.399994,20 checked hovered progress=0.252' $'0 move 5 5\n10 press left\n20 release left\n60 end' \
  -- "$tool" widget replay --tree <(printf '%s' '{"widget":"Checkbox","name":"cb","new":[false],"calls":[["label","Read"],["on_change"]]}') --dump
check_stdin tg-press 0 'tg: on_change false
Toggle tg 0,0,44,24 hovered' $'0 move 5 5\n10 press left\n20 release left' \
  -- "$tool" widget replay --tree <(printf '%s' '{"widget":"Toggle","name":"tg","new":[true],"calls":[["on_change"]]}') --dump
check_stdin tg-disabled 0 'Toggle tg 0,0,44,24 checked disabled
main rect 0,0,44,24 0.7835379,0.79910284,0.83076996,1 r=12,12,12,12
main shadow 22,2,20,20 0,0,0,0.15 blur=2 offset=0,1 r=10,10,10,10
main rect 22,2,20,20 0.33245158,0.3662527,0.42869055,0.6 r=10,10,10,10' $'0 move 5 5\n10 press left' \
  -- "$tool" widget replay --tree <(printf '%s' '{"widget":"Toggle","name":"tg","new":[true],"calls":[["disabled",true],["on_change"]]}') --dump --draw

finish

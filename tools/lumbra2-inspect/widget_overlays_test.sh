#!/usr/bin/env bash
# lumbra2-inspect widget replay with the overlay widgets: a floating window
# moved, resized and closed, the confirm dialog's answer, a popup menu
# chosen by keys, a popup panel's children, a portal pinned to a corner,
# the signals of booleans, points and rectangles, and the cursors the
# window asks for.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}
replay() {  # replay NAME [OPTION...]: the tree NAME in 1280 x 800, dumped
  local name="$1"
  shift
  "$tool" widget replay --tree "$dir/$name.json" --size 1280x800 --dump "$@"
}

# A resizable window at (100, 100) after a box; the page's signals.
tree fw '{"widget":"Column","name":"page","signals":{"o":true,"pos":[100,100],"sz":[0,0]},"children":[
  {"type":"box","name":"b","size":[50,50]},
  {"widget":"FloatingWindow","name":"w","new":["Tools"],"calls":[["open",{"signal":"o"}],
   ["position",{"signal":"pos"}],["size_signal",{"signal":"sz"}],["resizable",true],["on_close"]],
   "children":[{"type":"box","name":"c","size":[100,40]}]}]}'
# Dragged by the title bar out of the window's left edge: the offset stays.
check_stdin fw-move 0 'Column page 0,0,50,50
  Box b 0,0,50,50
  FloatingWindow w 0,50,1280,0 open window=-30,140,300,200 title_hovered
    Box c -18,188,100,40
overlay w -35,135,310,210 -
signal o true
signal pos [-30,140]
signal sz [0,0]' $'0 move 150 110\n10 press left\n20 move 20 150\n30 release left' -- replay fw
# The left edge dragged by -50 from the outer band, 3 px beside the window.
check_stdin fw-resize 0 'Column page 0,0,50,50
  Box b 0,0,50,50
  FloatingWindow w 0,50,1280,0 open window=50,100,350,200 resizing=Left user_sized
    Box c 62,148,100,40
overlay w 45,95,360,210 -
signal o true
signal pos [50,100]
signal sz [350,200]' $'0 move 97 150\n5 press left\n10 move 47 150' -- replay fw
check_stdin fw-close 0 'w: on_close
Column page 0,0,50,50
  Box b 0,0,50,50
  FloatingWindow w hidden
signal o false
signal pos [100,100]
signal sz [0,0]' $'0 move 372 104\n10 press left' -- replay fw
# The page closes it and opens it elsewhere through its signals.
check_stdin fw-signals 0 'Column page 0,0,50,50
  Box b 0,0,50,50
  FloatingWindow w 0,50,1280,0 open window=300,20,300,200
    Box c 312,68,100,40
overlay w 295,15,310,210 -
signal o true
signal pos [300,20]
signal sz [0,0]' $'0 signal o false\n10 signal pos [300,20]\n20 signal o true' -- replay fw
check_stdin fw-cursors 0 'window: set_cursor_icon(WResize)
window: set_cursor_icon(Grab)
window: set_cursor_icon(Grabbing)
window: set_cursor_icon(SeResize)' $'0 move 97 200\n10 move 150 110\n20 press left\n30 move 160 120\n40 release left\n50 move 405 305' \
  -- sh -c "'$tool' input replay --tree '$dir/fw.json' --size 1280x800 | grep cursor"

# The confirm dialog: "OK" answers true once, then the dialog closes.
tree cd '{"widget":"Column","signals":{"o":true},"children":[{"widget":"ConfirmDialog","name":"cd",
  "new":["Удаление архивов","Delete?",{"signal":"o"}],"calls":[["on_close"]]}]}'
check_stdin cd-ok 0 'cd: result true
cd: on_close
Column Column 0,0,0,0
  Dialog cd 0,0,1280,0
signal o false' $'0 move 750 450\n10 press left' -- replay cd
check_stdin cd-hover 0 'Column Column 0,0,0,0
  Dialog cd 0,0,1280,0 open box=440,310,400,180 hovered=0
overlay cd 0,0,1280,800 modal
signal o true' $'0 move 824 450\n10 press left\n20 move 660 450' -- replay cd
check_stdin cd-backdrop 0 'cd: on_close
Column Column 0,0,0,0
  Dialog cd 0,0,1280,0
signal o false' $'0 move 10 10\n10 press left' -- replay cd
tree dlg '{"widget":"Dialog","name":"d","new":["Title"],"calls":[["content","Text"],["width","50%"],
  ["open",{"signal":"o"}],["action","Later"],["action","Go",true]],"signals":{"o":true}}'
check_stdin dialog-action 0 'd: action "Go"
Dialog d 0,0,1280,800
signal o false' $'0 move 900 450\n10 press left' -- replay dlg

# A menu right-aligned under its anchor, clamped to the left edge, opened
# by the page after the first frame; Down skips the separator and the
# disabled entry.
tree menu '{"widget":"Column","signals":{"o":false,"a":[10,10,20,30]},"children":[{"widget":"PopupMenu","name":"m",
  "calls":[["items",[{"id":"a","label":"Open","shortcut":"Ctrl+O"},{"separator":true},
  {"id":"b","label":"Gone","disabled":true},{"id":"c","label":"Clear","icon":"x"}]],
  ["open",{"signal":"o"}],["anchor",{"signal":"a"}],["placement","BelowRight"],["min_width",180],["on_select"]]}]}'
check_stdin menu-keys 0 'Column Column 0,0,0,0
  PopupMenu m 0,0,1280,0 open menu=0,40,180,113 highlighted=3
overlay m 0,0,1280,800 modal
signal a [10,10,20,30]
signal o true' $'20 signal o true\n30 key ArrowDown down\n40 key ArrowDown down\n50 key ArrowDown down' -- replay menu
check_stdin menu-choose 0 'm: on_select "a"
Column Column 0,0,0,0
  PopupMenu m 0,0,1280,0
signal a [10,10,20,30]
signal o false' $'20 signal o true\n30 move 20 60\n40 press left' -- replay menu

# The theme panel: the child takes the press inside, Escape closes it.
tree panel '{"widget":"Column","signals":{"o":true,"a":[1100,10,40,40]},"children":[{"widget":"PopupPanel","name":"p",
  "calls":[["open",{"signal":"o"}],["anchor",{"signal":"a"}],["min_width",240],["max_height",500],
  ["placement","BelowRight"],["class","theme-menu-panel"],["on_close"]],
  "children":[{"widget":"Probe","name":"in","calls":[["size",200,300],["on_click"]]}]}]}'
check_stdin panel-inside 0 'in: on_click
Column Column 0,0,0,0
  PopupPanel p 0,0,1280,0 open panel=900,50,240,300
    Probe in 900,50,200,300
overlay p 0,0,1280,800 modal
signal a [1100,10,40,40]
signal o true' $'0 move 950 100\n10 press left\n20 release left' -- replay panel
check_stdin panel-escape 0 'p: on_close
Column Column 0,0,0,0
  PopupPanel p 0,0,1280,0
    Probe in 900,50,200,300
signal a [1100,10,40,40]
signal o false' $'0 move 950 100\n10 key Escape down' -- replay panel

# A portal at the bottom right, 16 from the bottom and 24 from the right;
# a press outside closes the modal one, and the backdrop dims the window.
tree portal '{"widget":"Column","signals":{"o":true},"children":[{"widget":"Portal","name":"po",
  "calls":[["open",{"signal":"o"}],["anchor","BottomRight",16,24],["width","auto"],["on_close"]],
  "children":[{"widget":"Probe","name":"c","calls":[["size",300,200]]}]}]}'
check_stdin portal-open 0 'Column Column 0,0,0,0
  Portal po 0,0,1280,0 open content=956,584,300,200
    Probe c 956,584,300,200
overlay po 0,0,1280,800 modal
signal o true
overlay0 rect 0,0,1280,800 0,0,0,0.4
overlay0 rect 956,584,300,200 0,0,1,1' '0 move 1000 600' -- replay portal --draw
check_stdin portal-outside 0 'po: on_close
Column Column 0,0,0,0
  Portal po 0,0,1280,0
    Probe c 956,584,300,200
signal o false' $'0 move 10 10\n10 press left' -- replay portal

# Errors name their culprit.
bad() {  # bad NAME MESSAGE TREE [EVENTS]
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "printf '%s' '${4:-}' | '$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null"
}
bad signal-kind 'signal o: holds another kind of value' \
  '{"widget":"Column","signals":{"o":3},"children":[{"widget":"Portal","calls":[["open",{"signal":"o"}]]}]}'
bad signal-form 'signal o must be a whole number, true or false, [X,Y], [W,H] or [X,Y,W,H]' \
  '{"widget":"Portal","signals":{"o":[1,2,3]}}'
bad signal-value 'signal o: expected true or false, got 5' \
  '{"widget":"Portal","signals":{"o":true},"calls":[["open",{"signal":"o"}]]}' '0 signal o 5'
bad item-field 'PopupMenu: items: unknown item field name' '{"widget":"PopupMenu","calls":[["items",[{"name":"x"}]]]}'
bad anchor-name 'Portal: anchor: unknown value Left' '{"widget":"Portal","calls":[["anchor","Left",1,2]]}'
bad confirm-new 'ConfirmDialog: takes 3 arguments, got 1' '{"widget":"ConfirmDialog","new":["t"]}'

finish

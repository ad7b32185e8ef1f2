#!/usr/bin/env bash
# lumbra2-inspect widget replay with the popup lists: the dropdown chosen by
# pointer and keys, drawn open and opened upward near the window's bottom;
# the combobox chosen from its list and typed into above other content; the
# multi-select's rows, search and blinking caret.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

items='["a","b",{"value":"c","label":"Gamma","icon":"\ue935","disabled":true}]'
tree dd '{"widget":"Dropdown","name":"d","new":['"$items"'],"calls":[["items",'"$items"'],["selected","b"],
  ["placeholder","Pick"],["icon","\ue935"],["width",200],["max_height",120],["disabled",false],["on_change"]]}'
open=$'0 move 10 10\n10 press left\n20 release left'

# Row 1 (80..116) chosen again still reports; the list closes.
check_stdin dd-choose 0 'd: on_change "b"
Dropdown d 0,0,200,40 focused scroll=0,0 value="b"' "$open"$'\n30 move 10 90\n40 press left\n50 release left' \
  -- "$tool" widget replay --tree "$dir/dd.json" --dump
# Open: the field's border in the accent, then the list in its overlay layer,
# the selected row marked, the disabled one shaded.
check_stdin dd-open 0 'Dropdown d 0,0,200,40 focused open highlight=1 scroll=0,0 value="b" list=0,44,200,108
overlay d 0,0,200,152 -
main rect 0,0,200,40 1,1,1,1 r=6,6,6,6 border=2 0.043735027,0.22322798,0.92158204,1
main text 12,0,20,40 0.0056053917,0.009134057,0.020288562,0.6 size=16 weight=400 align=5 "\u{e935}"
main text 34,0,134,40 0.0056053917,0.009134057,0.020288562,1 size=14 weight=400 align=4 "b"
main text 168,0,24,40 0.0056053917,0.009134057,0.020288562,0.5 size=18 weight=400 align=5 "\u{e5ce}"
overlay0 shadow 0,44,200,108 0,0,0,0.15 blur=12 offset=0,4 r=6,6,6,6
overlay0 rect 0,44,200,108 1,1,1,1 r=6,6,6,6 border=1 0.63759696,0.66538733,0.70837593,1
overlay0 clip 1,45,198,106
overlay0 text 13,44,154,36 0.0056053917,0.009134057,0.020288562,1 size=14 weight=400 align=4 "a"
overlay0 rect 1,80,198,36 0.043735027,0.22322798,0.92158204,0.1
overlay0 text 13,80,154,36 0.043735027,0.22322798,0.92158204,1 size=14 weight=400 align=4 "b"
overlay0 text 171,80,20,36 0.043735027,0.22322798,0.92158204,1 size=14 weight=400 align=5 "\u{e5ca}"
overlay0 rect 1,116,198,35 0.95,0.95,0.95,1 r=0,0,5,5
overlay0 text 13,116,20,36 0.0056053917,0.009134057,0.020288562,0.5 size=14 weight=400 align=5 "\u{e935}"
overlay0 text 37,116,130,36 0.0056053917,0.009134057,0.020288562,0.5 size=14 weight=400 align=4 "Gamma"
overlay0 pop_clip' "$open"$'\n30 move 10 90' -- "$tool" widget replay --tree "$dir/dd.json" --dump --draw
# Keys: Escape closes, Down opens on item 0 and moves on, Enter chooses.
check_stdin dd-keys 0 'd: on_change "b"
Dropdown d 0,0,200,40 hovered focused scroll=0,0 value="b"' \
  "$open"$'\n30 key Escape down\n40 key ArrowDown down\n50 key ArrowDown down\n60 key Enter down' \
  -- "$tool" widget replay --tree "$dir/dd.json" --dump
# 108 high, the list fits above a field at 250 of 300 and not below it.
check_stdin dd-upward 0 'Padding Padding 0,0,200,290
  Dropdown d 0,250,200,40 hovered focused open upward scroll=0,0 list=0,138,200,108
overlay d 0,138,200,152 -' $'0 move 10 260\n10 press left\n20 release left' \
  -- "$tool" widget replay --size 400x300 --dump --tree <(printf '%s' '{"widget":"Padding","new":[0],"calls":[["top",250]],
    "children":[{"widget":"Dropdown","name":"d","new":[["a","b","c"]],"calls":[["width",200]]}]}')
check_stdin dd-bad-item 1 '' '' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"Dropdown","new":[[{"value":"a","colour":"red"}]]}')

tree cb '{"widget":"Combobox","name":"c","new":[],"calls":[["items",["Alpha","Beta","alps"]],["text","Al"],
  ["placeholder","Find"],["width",200],["on_change"]]}'
check_stdin cb-open 0 'Combobox c 0,0,200,40 focused text="Al" caret=2 open scroll=0,0 filtered=[0,2] list=0,44,200,72
overlay c 0,0,200,116 -' \
  "$open" -- "$tool" widget replay --tree "$dir/cb.json" --dump
check_stdin cb-choose 0 'c: on_change "Alpha"
Combobox c 0,0,200,40 focused text="Alpha" caret=5 scroll=0,0 filtered=[0,2]' \
  "$open"$'\n30 move 10 60\n40 press left\n50 release left' -- "$tool" widget replay --tree "$dir/cb.json" --dump
# Opened by typing over a probe, the list takes the press on its row.
tree cb-over '{"widget":"Column","children":[{"widget":"Combobox","name":"c","calls":[["items",["Alpha","Beta","Gamma"]],
  ["width",200],["on_change"]]},{"widget":"Probe","name":"below","calls":[["size",200,300],["on_press_at"]]}]}'
check_stdin cb-typed 0 'c: on_change "a"
Column Column 0,0,200,340
  Combobox c 0,0,200,40 focused text="a" caret=1 open scroll=0,0 filtered=[0,1,2] list=0,44,200,108
  Probe below 0,40,200,300
overlay c 0,0,200,152 -' "$open"$'\n30 press left\n40 release left\n50 text "a"' \
  -- "$tool" widget replay --tree "$dir/cb-over.json" --dump
check_stdin cb-typed-choose 0 'c: on_change "a"
c: on_change "Beta"' "$open"$'\n30 press left\n40 release left\n50 text "a"\n60 move 10 90\n70 press left\n80 release left' \
  -- "$tool" widget replay --tree "$dir/cb-over.json"

tree ms '{"widget":"Multiselect","name":"m","new":[["ab","Cab","b",{"value":"x","label":"off","disabled":true}]],
  "calls":[["selected",[0,2]],["placeholder","…"],["width",300],["searchable",true],["max_visible_chips",2],["on_change"]]}'
msopen=$'0 move 100 10\n10 press left\n20 release left'
# Rows start under the search row (46 + 40): row 1 clicked twice, slowly.
check_stdin ms-toggle 0 'm: on_change [0,2,1]
m: on_change [0,2]
Multiselect m 0,0,300,42 open selected=[0,2] query="" highlight=1 scroll=0,0 shown=[0,1,2,3] list=0,46,300,184
overlay m 0,0,300,230 -' \
  "$msopen"$'\n30 move 50 130\n40 press left\n50 release left\n1060 press left\n1070 release left' \
  -- "$tool" widget replay --tree "$dir/ms.json" --dump
# Typed without focus: the open list takes the characters.
check_stdin ms-search 0 'Multiselect m 0,0,300,42 open selected=[0,2] query="AB" scroll=0,0 shown=[0,1] list=0,46,300,112
overlay m 0,0,300,230 -' \
  "$msopen"$'\n30 text "A"\n40 text "B"' -- "$tool" widget replay --tree "$dir/ms.json" --dump
check_stdin ms-search-back 0 'Multiselect m 0,0,300,42 open selected=[0,2] query="" scroll=0,0 shown=[0,1,2,3] list=0,46,300,184
overlay m 0,0,300,230 -' \
  "$msopen"$'\n30 text "A"\n40 text "B"\n50 key Backspace down\n60 key Backspace down' \
  -- "$tool" widget replay --tree "$dir/ms.json" --dump
check_stdin ms-no-match 0 'overlay0 text 12,94,276,20 0.013702081,0.022173883,0.038204364,0.5 size=13 weight=400 align=4 "Ничего не найдено"' \
  "$msopen"$'\n30 text "zz"' -- bash -c '"$0" widget replay --tree "$1" --draw | grep "Ничего"' "$tool" "$dir/ms.json"
# The caret (1.5 wide) shows the first half of each second of the fake clock.
caret() {  # caret MS: how many carets the frame at MS draws
  printf '%s\n%s end' "$msopen" "$1" | "$tool" widget replay --tree "$dir/ms.json" --draw | grep -c ',1.5,14 '
}
check caret-on 0 1 -- caret 300
check caret-off 1 0 -- caret 700
check caret-again 0 1 -- caret 1100

finish

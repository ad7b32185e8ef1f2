#!/usr/bin/env bash
# lumbra2-inspect widget replay with the property grid: a number edited in
# its cell, a boolean toggled, the colour picker's hue bar dragged past its
# end, the add row with its completions, removal, and refused values.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Five rows of 32 and the add row under a 100-wide name column; the value
# column starts at x 100.
printf '%s' '{"widget":"PropertyGrid","name":"g","new":[],"calls":[["properties",[["gap",2],["a",true],
  ["c",{"color":[1,0.5,0,0.5]}],["k",{"choice":["x","y"],"selected":1}],["t","hi"]]],
  ["suggestions",["padding-left","padding-right","gap"]],["name_width",100],["width",300],["row_height",32],
  ["allow_add_remove",true],["on_add"],["on_change"],["on_remove"]]}' >"$dir/grid.json"
rows='gap=Number(2.0),a=Bool(true),c=Color(1,0.5,0,0.5),k=Choice(1,["x","y"]),t=Text("hi")'

check_stdin edit-and-toggle 0 'g: on_change 0 Number(2.5)
g: on_change 1 Bool(false)
g: on_change 3 Choice(0,["x","y"])
PropertyGrid g 0,0,300,192 scroll=0,0 rows=[gap=Number(2.5),a=Bool(false),c=Color(1,0.5,0,0.5),k=Choice(0,["x","y"]),t=Text("hi")] hovered_row=3' \
  $'0 move 150 10\n10 press left\n20 release left\n30 key Backspace down\n40 text "2.5"\n50 key Enter down
60 move 150 40\n70 press left\n80 release left\n90 move 150 100\n100 press left\n110 release left' \
  -- "$tool" widget replay --tree "$dir/grid.json" --dump

# A rejected number keeps the edit open as typed.
check_stdin rejected-edit 0 "PropertyGrid g 0,0,300,192 scroll=0,0 rows=[$rows] hovered_row=0 editing=0 text=\"2,5\" caret=3" \
  $'0 move 150 10\n10 press left\n20 release left\n30 text ",5"\n40 key Enter down' \
  -- "$tool" widget replay --tree "$dir/grid.json" --dump

# The picker opens below its row; the hue bar dragged past its end gives
# red, and the row keeps its transparency.
check_stdin picker 0 "PropertyGrid g 0,0,300,192 scroll=0,0 rows=[$rows] hovered_row=2 picker=2 hsv=30.11765,1,1
overlay g 100,0,188,262 -" \
  $'0 move 150 74\n10 press left\n20 release left' -- "$tool" widget replay --tree "$dir/grid.json" --dump
check_stdin picker-drag 0 'g: on_change 2 Color(1,0.42745098,0,0.5)
g: on_change 2 Color(1,0,0,0.5)
PropertyGrid g 0,0,300,192 scroll=0,0 rows=[gap=Number(2.0),a=Bool(true),c=Color(1,0,0,0.5),k=Choice(1,["x","y"]),t=Text("hi")] picker=2 hsv=360,1,1
overlay g 100,0,188,262 -' \
  $'0 move 150 74\n10 press left\n20 release left\n30 move 268 120\n40 press left\n50 move 268 300\n60 release left' \
  -- "$tool" widget replay --tree "$dir/grid.json" --dump

# "pad" offers the two paddings; Down twice and Enter add the second.
check_stdin offers 0 "PropertyGrid g 0,0,300,192 scroll=0,0 rows=[$rows] adding add_text=\"pad\" add_caret=3 offers=[\"padding-left\",\"padding-right\"]" \
  $'0 move 150 170\n10 press left\n20 release left\n30 text "pad"' -- "$tool" widget replay --tree "$dir/grid.json" --dump
check_stdin add 0 "g: on_add \"padding-right\" Text(\"\")
PropertyGrid g 0,0,300,224 scroll=0,0 rows=[$rows,padding-right=Text(\"\")] highlight=1" \
  $'0 move 150 170\n10 press left\n20 release left\n30 text "pad"\n40 key ArrowDown down\n50 key ArrowDown down\n60 key Enter down' \
  -- "$tool" widget replay --tree "$dir/grid.json" --dump

# The hovered row's remove button at its right end.
check_stdin remove 0 'g: on_remove 4 "t"
PropertyGrid g 0,0,300,160 scroll=0,0 rows=[gap=Number(2.0),a=Bool(true),c=Color(1,0.5,0,0.5),k=Choice(1,["x","y"])]' \
  $'0 move 150 10\n10 move 285 144\n20 press left\n30 release left' -- "$tool" widget replay --tree "$dir/grid.json" --dump

check_stdin bad-value 1 '' '' -- "$tool" widget replay \
  --tree <(printf '%s' '{"widget":"PropertyGrid","calls":[["properties",[["a",null]]]]}')
check_stdin bad-colour 1 '' '' -- "$tool" widget replay \
  --tree <(printf '%s' '{"widget":"PropertyGrid","calls":[["properties",[["a",{"color":[1,0]}]]]]}')

finish

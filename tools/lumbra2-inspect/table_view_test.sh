#!/usr/bin/env bash
# lumbra2-inspect widget replay over the table view: sort clicks, a column
# drag, selection and editing with their callback lines, keys, virtual rows
# fetched as the view moves and again from a rebuilt source, component
# cells, the dump's state words and the refused nodes.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}
replay() {  # replay NAME EXPECTED EVENTS [OPTION...]
  local name="$1" want="$2" events="$3"
  shift 3
  check_stdin "$name" 0 "$want" "$events" -- "$tool" widget replay --tree "$dir/$name.json" --size 300x400 "$@"
}

tree t '{"widget":"TableView","name":"t","new":[
  [{"title":"Name","fixed":100,"resizable":true},{"title":"Value","flex":1,"align":"Right"}],
  [["a","1"],["b","2"],["c","12"],["d","4"]]],
  "calls":[["height",164],["sortable",true],["editable",true],["keyboard_navigation",true],
    ["on_sort"],["on_row_click"],["on_column_resize"],["on_cell_select"],["on_cell_edit"]]}'
cp "$dir/t.json" "$dir/sort.json"
cp "$dir/t.json" "$dir/resize.json"
cp "$dir/t.json" "$dir/edit.json"
cp "$dir/t.json" "$dir/keys.json"

# Three clicks on one title cycle its direction; another column starts at
# Ascending.
replay sort 't: on_sort 0 Ascending
t: on_sort 0 Descending
t: on_sort 0 None
t: on_sort 1 Ascending
TableView t 0,0,300,164 scroll=0,0 widths=[100,200] sort=1,Ascending' \
  $'0 move 50 20\n10 press left\n20 release left\n300 press left\n310 release left
600 press left\n610 release left\n900 move 150 20\n910 press left\n920 release left' --dump
# The sorted title carries its arrow; the second column is right-aligned.
check_stdin sort-draw 0 'main text 12,16,76,14 0.033104762,0.052860655,0.09084173,1 size=12 weight=600 align=4 "Name ▼"
main text 112,16,176,14 0.033104762,0.052860655,0.09084173,1 size=12 weight=600 align=6 "Value"' \
  $'0 move 50 20\n10 press left\n20 release left\n300 press left\n310 release left' \
  -- sh -c "'$tool' widget replay --tree '$dir/t.json' --size 300x400 --draw | grep text | head -2"

# The border after the first column drags; the flex column takes the rest.
replay resize 't: on_column_resize 0 150
TableView t 0,0,300,164 scroll=0,0 widths=[150,150]' $'0 move 100 20\n10 press left\n20 move 150 20\n30 release left' --dump
check_stdin resize-drag 0 'TableView t 0,0,300,164 scroll=0,0 widths=[130,170] resizing=0' \
  $'0 move 100 20\n10 press left\n20 move 130 20' -- "$tool" widget replay --tree "$dir/t.json" --size 300x400 --dump

# The first press selects and clicks, the double click opens the edit with
# the cell's text; typing and Enter report the old and the new text.
replay edit 't: on_cell_select 2 1
t: on_row_click 2
t: on_cell_edit 2 1 "12" "123"
TableView t 0,0,300,164 scroll=0,0 widths=[100,200] cursor=2,1 selected=[2] hover_row=2 focused' \
  $'0 move 150 140\n10 press left\n20 release left\n30 press left\n40 release left\n50 text "3"\n60 key Enter down' --dump
check_stdin edit-open 0 'TableView t 0,0,300,164 scroll=0,0 widths=[100,200] cursor=2,1 selected=[2] hover_row=2 edit=2,1,"12x" focused' \
  $'0 move 150 140\n10 press left\n20 release left\n30 press left\n40 release left\n50 text "x"' \
  -- sh -c "'$tool' widget replay --tree '$dir/t.json' --size 300x400 --dump | tail -1"

# PageDown moves a body's worth of rows and scrolls; F2 opens an edit that
# Escape discards. The first Tab moves the window's focus onto the table;
# once it holds focus, Tab commits an open edit and moves right.
replay keys 't: on_cell_select 0 1
t: on_row_click 0
t: on_cell_select 3 1
t: on_cell_select 3 0
TableView t 0,0,300,164 scroll=0,40 widths=[100,200] cursor=3,0 selected=[0] hover_row=0 focused' \
  $'0 move 150 60\n10 press left\n20 release left\n30 key PageDown down\n40 key ArrowLeft down
50 key F2 down\n60 text "x"\n70 key Escape down' --dump
check_stdin keys-tab 0 't: on_cell_select 0 0
t: on_row_click 0
t: on_cell_edit 0 0 "a" "ay"
t: on_cell_select 0 1
TableView t 0,0,300,164 scroll=0,0 widths=[100,200] cursor=0,1 selected=[0] hover_row=0 focused' \
  $'0 move 50 60\n10 press left\n20 release left\n30 key Tab down\n40 key Enter down\n50 text "y"\n60 key Tab down' \
  -- "$tool" widget replay --tree "$dir/t.json" --size 300x400 --dump

# A wheel step shows the scrollbar; it holds for the fade delay, fades at 3
# a second, and is gone once the frames run out.
bar() {  # bar NAME EXPECTED EVENTS
  check_stdin "$1" 0 "$2" "$3" -- sh -c "'$tool' widget replay --tree '$dir/t.json' --size 300x400 --draw | grep 'rect 292'"
}
bar bar-shown 'main rect 292,74,8,90 0.33245158,0.3662527,0.42869055,0.4 r=4,4,4,4' $'0 move 50 100\n10 wheel -1 lines\n500 end'
bar bar-fading 'main rect 292,74,8,90 0.33245158,0.3662527,0.42869055,0.16960008 r=4,4,4,4' \
  $'0 move 50 100\n10 wheel -1 lines\n1700 end'
check_stdin bar-gone 1 '' $'0 move 50 100\n10 wheel -1 lines' \
  -- sh -c "'$tool' widget replay --tree '$dir/t.json' --size 300x400 --draw | grep 'rect 292'"

# Virtual rows are fetched for the view and its overscan, more after a
# wheel step; a rebuild with another source of the same length fetches
# the shown rows from it, and the click finds the row under the pointer.
tree virtual '{"widget":"Reactive","name":"re","signals":{"v":0},"new":[{"signal":"v"}],"children":[
  {"widget":"TableView","name":"t","new":[[{"title":"A","flex":1}],{"virtual":1000,"prefix":"a"}],
   "calls":[["height",164],["overscan",1],["on_row_click"]]},
  {"widget":"TableView","name":"t","new":[[{"title":"A","flex":1}],{"virtual":1000,"prefix":"b"}],
   "calls":[["height",164],["overscan",1],["on_row_click"]]}]}'
replay virtual 're: build 0
t: row_source 0
t: row_source 1
t: row_source 2
t: row_source 3
t: row_source 4
t: row_source 5
t: row_source 6
t: row_source 7
re: build 1
t: row_source 2
t: row_source 3
t: row_source 4
t: row_source 5
t: row_source 6
t: row_source 7
t: on_row_click 4
Reactive re 0,0,300,164
  TableView t 0,0,300,164 scroll=0,120 widths=[300] cursor=4,0 selected=[4] hover_row=1 focused band=1..9 cached=6
signal v 1' $'0 move 50 100\n10 wheel -3 lines\n20 signal v 1\n30 press left\n40 release left' --dump
check_stdin virtual-draw 0 'main text 12,17.5,276,15 0.033104762,0.052860655,0.09084173,1 size=13 weight=400 align=4 "b2:0"' \
  $'0 move 50 100\n10 wheel -3 lines\n20 signal v 1' \
  -- sh -c "'$tool' widget replay --tree '$dir/virtual.json' --size 300x400 --draw | grep text | sed -n 2p"

# Component cells: one node per cell with its row and text, built for the
# rows in view from the shared scroll offset; the shared widths apply.
tree comp '{"widget":"TableView","name":"t","new":[
  [{"title":"N","fixed":100,"cell":{"type":"box","name":"c{row}{text}","size":[20,32]}},{"title":"V","flex":1}],
  [["x","1"],["y","2"],["z","3"],["w","4"],["u","5"]]],
  "calls":[["height",124],["overscan",0],["width_overrides",[null,150]],["scroll_state",40],["on_cell_select"]]}'
check_stdin comp 0 't: on_cell_select 2 0
TableView t 0,0,300,124 scroll=0,40 widths=[100,150] cursor=2,0 selected=[2] hover_row=2 focused built=1..5
              Box c1y 12,88,20,32
              Box c2z 12,128,20,32
              Box c3w 12,168,20,32
              Box c4u 12,208,20,32' $'0 move 50 100\n10 press left\n20 release left' \
  -- sh -c "'$tool' widget replay --tree '$dir/comp.json' --size 300x400 --dump | grep 't:\|TableView\| Box '"

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' widget replay --tree '$dir/bad.json' </dev/null 2>&1 >/dev/null"
}
bad no-width 'TableView: a column needs "fixed" or "flex"' '{"widget":"TableView","new":[[{"title":"A"}],[]]}'
bad column-field 'TableView: unknown column field wide' '{"widget":"TableView","new":[[{"title":"A","flex":1,"wide":1}],[]]}'
bad align 'TableView: unknown value "Middle"' '{"widget":"TableView","new":[[{"title":"A","flex":1,"align":"Middle"}],[]]}'
bad virtual-count 'TableView: expected a whole number, got -1' \
  '{"widget":"TableView","new":[[{"title":"A","flex":1}],{"virtual":-1,"prefix":"p"}]}'
bad cell-text 'TableView: a cell must be a text, got 1' '{"widget":"TableView","new":[[{"title":"A","flex":1}],[[1]]]}'
bad new-count 'TableView: takes 2 arguments, got 1' '{"widget":"TableView","new":[[]]}'
bad colour 'TableView: header_bg: expected #RRGGBB, got 3' \
  '{"widget":"TableView","new":[[],[]],"calls":[["header_bg",3]]}'

finish

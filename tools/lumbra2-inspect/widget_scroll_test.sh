#!/usr/bin/env bash
# lumbra2-inspect widget replay over the scrolling containers and the grid:
# the state words of --dump, motion stopped in mid-flight by an `end` line,
# the bars in the display list, the virtual list's built rows and names,
# and the refused nodes.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}
replay() {  # replay NAME SIZE EXPECTED EVENTS [OPTION...]
  local name="$1" size="$2" want="$3" events="$4"
  shift 4
  check_stdin "$name" 0 "$want" "$events" -- "$tool" widget replay --tree "$dir/$name.json" --size "$size" "$@"
}

# End jumps at once; the content keeps its content coordinates.
tree sv '{"widget":"ScrollView","name":"sv","children":[{"type":"box","name":"c","size":[400,1000]}]}'
replay sv 400x300 'ScrollView sv 0,0,400,300 scroll=0,700 content=400x1000 bar=1
  Box c 0,0,400,1000' $'100 key End down\n100 end' --dump
# The right-edge strip shows the bar; the pointer is on the thumb too.
replay sv 400x300 'ScrollView sv 0,0,400,300 scroll=0,0 content=400x1000 bar=1 hover-bar hover-thumb
  Box c 0,0,400,1000' $'100 move 395 10\n100 end' --dump
# A wheel step moves at once and leaves momentum running, which the next
# frames carry on.
replay sv 400x300 'ScrollView sv 0,0,400,300 scroll=0,87.088264 content=400x1000 bar=1 momentum
  Box c 0,0,400,1000' $'100 move 200 100\n110 wheel -1 lines\n300 end' --dump

# Both axes, bars always drawn at the view's own width, over the content.
tree sv-both '{"widget":"ScrollView","name":"sv","calls":[["direction","Both"],["policy","Always"],["scrollbar_width",10]],
  "children":[{"type":"box","name":"c","size":[800,1000]}]}'
replay sv-both 400x300 'ScrollView sv 0,0,400,300 scroll=40,40 content=800x1000 bar=1 momentum
  Box c 0,0,800,1000' $'100 wheel -1 -1 lines\n100 end' --dump
check_stdin sv-both-bars 0 'main pop_transform
main pop_clip
main rect 390,210,10,90 0.33245158,0.3662527,0.42869055,0.4 r=5,5,5,5
main rect 0,290,200,10 0.33245158,0.3662527,0.42869055,0.4 r=5,5,5,5' $'100 key End down\n200 end' \
  -- sh -c "'$tool' widget replay --tree '$dir/sv-both.json' --size 400x300 --draw | tail -4"

# A page glides to a key's target: stopped in mid-flight, then arrived,
# its bars faded out by then.
tree page '{"widget":"Page","name":"pg","calls":[["scroll_target",{"Offset":800}],["friction",0.9]],
  "children":[{"type":"box","name":"c","size":[400,1000]}]}'
replay page 400x400 'Page pg 0,0,400,400 scroll=0,515.63513 content=400x1000 bar=1 gliding
  Box c 0,0,400,1000' $'100 key End down\n250 end' --dump
replay page 400x400 'Page pg 0,0,400,400 scroll=0,600 content=400x1000 bar=0
  Box c 0,0,400,1000' '100 key End down' --dump
# A touch flicked upward flings on.
tree page-touch '{"widget":"Page","name":"pg","calls":[["scroll_target","Bottom"],["max_overscroll",20],
  ["spring_stiffness",200],["spring_damping",20],["stop_velocity",1]],
  "children":[{"type":"box","name":"c","size":[400,1000]}]}'
replay page-touch 400x400 'Page pg 0,0,400,400 scroll=0,375.33234 content=400x1000 bar=1 momentum
  Box c 0,0,400,1000' $'100 touch start 1 100 300\n116 touch move 1 100 200\n132 touch move 1 100 100
140 touch end 1 100 100\n300 end' --dump

# The virtual list builds only the rows near the view, each item named
# after its index; after End the rows at the end, a spacer for the rest.
tree vf '{"widget":"VirtualFlex","name":"vf","new":["grid",2,1000,{"type":"box","name":"it","size":[100,50]}],
  "calls":[["row_height",50]]}'
check_stdin vf-top 0 'VirtualFlex vf 0,0,400,300 scroll=0,0 rows=0..10 columns=2 row-height=50 bar=0
  Column - 0,0,392,25000
    Grid - 0,0,392,500
      Box it0 0,0,100,50
      Box it1 196,0,100,50' '0 end' \
  -- sh -c "'$tool' widget replay --tree '$dir/vf.json' --size 400x300 --dump | head -5"
check_stdin vf-end 0 'VirtualFlex vf 0,0,400,300 scroll=0,24700 rows=491..500 columns=2 row-height=50 bar=1
  Column - 0,0,392,25000
    VirtualSpacer - 0,0,392,24550
    Grid - 0,24550,392,450
      Box it982 0,24550,100,50' $'100 key End down\n100 end' \
  -- sh -c "'$tool' widget replay --tree '$dir/vf.json' --size 400x300 --dump | head -5"
# As many columns as fit; the row height is learned from the built rows;
# rows that fit leave the bar no room, though it is drawn.
tree vf-flex '{"widget":"VirtualFlex","name":"vf","new":["flex",120,4,
  {"widget":"Padding","name":"p","new":[2],"children":[{"type":"box","name":"it","size":[50,100]}]}],
  "calls":[["gap",4],["policy","Always"]]}'
replay vf-flex 400x300 'VirtualFlex vf 0,0,400,300 scroll=0,0 rows=0..2 columns=3 row-height=112.64 bar=1
  Column - 0,0,400,212
    Grid - 0,0,400,212
      Padding p0 0,0,54,104
        Box it0 2,2,50,100
      Padding p1 134.66667,0,54,104
        Box it1 136.66667,2,50,100
      Padding p2 269.33334,0,54,104
        Box it2 271.33334,2,50,100
      Padding p3 0,108,54,104
        Box it3 2,110,50,100' '' --dump

# A grid prints no state words.
tree grid '{"widget":"Grid","name":"g","new":[3],"calls":[["row_gap",4],["col_gap",2],["clip",true],["masonry",false]],
  "children":[{"type":"box","name":"a","size":[10,10]},{"type":"box","name":"b","size":[10,20]},
  {"type":"box","name":"c","size":[10,10]},{"type":"box","name":"d","size":[10,10]}]}'
replay grid 302x300 'Grid g 0,0,302,34
  Box a 0,0,10,10
  Box b 101.333336,0,10,20
  Box c 202.66667,0,10,10
  Box d 0,24,10,10' '' --dump

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "printf '' | '$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null"
}
bad bad-direction 'ScrollView: direction: unknown value Diagonal' '{"widget":"ScrollView","calls":[["direction","Diagonal"]]}'
bad bad-target 'Page: scroll_target: expected {"Offset": V}' '{"widget":"Page","calls":[["scroll_target",{"Offset":"x"}]]}'
bad bad-target-name 'Page: scroll_target: unknown value Middle' '{"widget":"Page","calls":[["scroll_target","Middle"]]}'
bad bad-mode 'VirtualFlex: expected "flex" or "grid", got list' '{"widget":"VirtualFlex","new":["list",1,2,{"type":"box"}]}'
bad bad-count 'VirtualFlex: expected a whole count' '{"widget":"VirtualFlex","new":["grid",1,2.5,{"type":"box"}]}'
bad bad-item 'unknown field x' '{"widget":"VirtualFlex","new":["grid",1,2,{"type":"box","x":1}]}'
bad vf-children 'VirtualFlex: takes no children' '{"widget":"VirtualFlex","new":["grid",1,2,{"type":"box"}],"children":[{"type":"box"}]}'
bad bad-columns 'Grid: expected a whole column count' '{"widget":"Grid","new":[-1]}'

finish

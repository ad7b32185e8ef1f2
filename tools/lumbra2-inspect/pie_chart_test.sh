#!/usr/bin/env bash
# lumbra2-inspect widget replay with the pie chart: a hovered donut slice
# with its tooltip held inside the chart, labels with percentages, a
# legend click that hides a slice (its entry dims, the other slice takes
# the circle), a title, and refused nodes.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

# From the top, Water takes three quarters to the left, Heat the last one.
# The tooltip at (90, 30) would pass the right and top edges: it opens to
# the left (held at x 0) and below the pointer.
tree donut '{"widget":"PieChart","name":"p","new":[],"calls":[["slice","Water",3],["slice","Heat",1,"#FF0000"],["donut",0.55],["start_angle",90],["label_position","Inside"],["legend_position","Bottom"],["width",180],["height",180],["show_percentages",true]]}'
check_stdin hover 0 'PieChart p 0,0,180,180 hovered=0
main text 29.474567,103.82544,59.4,13 1,1,1,1 size=11 weight=400 align=5 "Water 75%"
main text 94.42544,42.174564,52.800003,13 1,1,1,1 size=11 weight=400 align=5 "Heat 25%"
main shadow 0,46,80.8,48 0,0,0,0.2 blur=8 offset=0,2 r=6,6,6,6
main rect 0,46,80.8,48 0.012983031,0.022173883,0.043735027,0.95 r=6,6,6,6
main rect 8,56,8,8 0.088655606,0.1620294,0.56471163,1 r=4,4,4,4
main text 20,54,64.8,16 0.87962234,0.9130987,0.9473066,1 size=12 weight=400 align=4 "Water"
main text 8,70,64.8,16 0.87962234,0.9130987,0.9473066,0.7 size=12 weight=400 align=4 "3 (75.0%)"' \
  $'0 move 60 60\n100 move 90 30' \
  -- sh -c "'$tool' widget replay --tree '$dir/donut.json' --size 400x400 --dump --draw | grep -e PieChart -e '%' -e 'r=6' -e '8,56' -e '20,54'"

# A press on Water's legend entry hides it: Heat's label reads 100%, the
# swatch of Water falls to 0.3, its text to 0.4.
check_stdin legend 0 'PieChart p 0,0,180,180 hidden=[0]
main rect 0,0,180,180 0,0,0,0
main clip 0,0,180,180
main text 60.3,116.59375,59.4,13 1,1,1,1 size=11 weight=400 align=5 "Heat 100%"
main pop_clip
main rect 39.5,148.1,8.8,8.8 0.088655606,0.1620294,0.56471163,0.3 r=4.4,4.4,4.4,4.4
main text 52.3,147.1,33,13 0.1274377,0.17464739,0.2581829,0.4 size=11 weight=400 align=4 "Water"
main rect 101.3,148.1,8.8,8.8 1,0,0,1 r=4.4,4.4,4.4,4.4
main text 114.100006,147.1,26.400002,13 0.1274377,0.17464739,0.2581829,1 size=11 weight=400 align=4 "Heat"' \
  $'0 move 70 150\n1 press left\n2 release left\n300 move 300 300' \
  -- sh -c "'$tool' widget replay --tree '$dir/donut.json' --size 400x400 --dump --draw | grep -v polygon"

# A single slice is hovered anywhere on its disc; without a tooltip only
# the background, the title and the slice are drawn.
tree single '{"widget":"PieChart","name":"p","new":[],"calls":[["slice","All",5],["title","Devices"],["show_tooltip",false]]}'
check_stdin single 0 'PieChart p 0,0,300,300 hovered=0
main rect 0,0,300,300 0,0,0,0
main text 118.5,16,63.000004,17 0.012983031,0.022173883,0.043735027,1 size=15 weight=400 align=5 "Devices"' \
  '0 move 150 200' -- sh -c "'$tool' widget replay --tree '$dir/single.json' --size 400x400 --dump --draw | grep -v polygon"

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null </dev/null"
}
bad value "PieChart: slice: a slice's value is a number" '{"widget":"PieChart","calls":[["slice","a","b"]]}'
bad legend 'PieChart: legend_position: unknown value Middle' '{"widget":"PieChart","calls":[["legend_position","Middle"]]}'
bad new 'PieChart: takes 0 arguments, got 1' '{"widget":"PieChart","new":[1]}'

finish

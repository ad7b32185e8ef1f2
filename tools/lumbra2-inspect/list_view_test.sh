#!/usr/bin/env bash
# lumbra2-inspect widget replay with the list view: clicks by selection
# mode, disabled entries, the wheel, built-in rows drawn, a virtual source
# fetched around the view with a bound signal and the reach-top callback,
# caller-built rows rebuilt on hover, a list too short to drag, an empty
# list, and refused nodes.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

# Row 1 is chosen, the disabled row 2 is pressed in vain; after a wheel
# step of one row the pointer is over row 1 again.
tree held '{"widget":"ListView","name":"l","new":[["Water",{"title":"Heat","secondary":"hot","trailing":"3"},{"title":"Gas","disabled":true},"Power","Steam","Air"]],
 "calls":[["item_height",40],["width",300],["height",200],["on_select"],["selection_mode","Multiple"]]}'
check_stdin held 0 'l: on_select 1
ListView l 0,0,300,200 scroll=0,40 hovered=1 selected=[1]' \
  $'0 move 20 50\n1 press left\n2 release left\n3 move 20 90\n4 press left\n5 release left\n6 wheel -40 pixels\n7 move 20 10' \
  -- "$tool" widget replay --tree "$dir/held.json" --size 400x400 --dump
# A hovered row is 0.97 of the background, odd rows 0.985; separators at
# the border colour's 0.15; a disabled title at 0.3.
check_stdin held-draw 0 'main rect 0,40,300,40 0.97,0.97,0.97,1
main rect 12,40,276,1 0.7835379,0.79910284,0.83076996,0.15
main text 16,44,268,16 0.013702081,0.022173883,0.038204364,1 size=14 weight=400 align=4 "Heat"
main text 16,62,268,14 0.013702081,0.022173883,0.038204364,0.75 size=12 weight=400 align=4 "hot"
main text 240,54,44,14 0.013702081,0.022173883,0.038204364,0.6 size=12 weight=400 align=4 "3"
main text 16,93,268,16 0.013702081,0.022173883,0.038204364,0.3 size=14 weight=400 align=4 "Gas"
main rect 0,120,300,40 0.985,0.985,0.985,1' '0 move 20 50' \
  -- sh -c "'$tool' widget replay --tree '$dir/held.json' --size 400x400 --draw | grep -e ',40,300,40' -e '12,40,' -e 'Heat' -e 'hot' -e '\"3\"' -e 'Gas' -e ',120,300,40'"

# The band of rows 0..4 is fetched first; a click writes 1 + offset 10 to
# the signal; scrolling down fetches 5 and 6, back up to 20 px fires
# on_reach_top (threshold 40).
tree virtual '{"widget":"ListView","name":"l","new":[{"virtual":100,"prefix":"P"}],
 "calls":[["item_height",40],["overscan",1],["width",300],["height",120],["on_reach_top",40],["selected_signal",{"signal":"s"}],["index_offset",10],["on_select"]]}'
check_stdin virtual 0 'l: provider 0
l: provider 1
l: provider 2
l: provider 3
l: provider 4
l: on_select 1
l: provider 5
l: provider 6
l: on_reach_top
ListView l 0,0,300,120 scroll=0,20 hovered=1 selected=[1] band=0..8 cached=7
signal s 11' $'0 move 20 50\n1 press left\n2 release left\n3 wheel -100 pixels\n4 wheel 80 pixels' \
  -- "$tool" widget replay --tree "$dir/virtual.json" --size 400x400 --dump
check_stdin virtual-draw 0 'main text 16,13,268,16 0.013702081,0.022173883,0.038204364,1 size=14 weight=400 align=4 "P0"' '' \
  -- sh -c "'$tool' widget replay --tree '$dir/virtual.json' --size 400x400 --draw | grep '\"P0\"'"
# A value below the offset shows no row selected.
check_stdin signal-below 0 'ListView l 0,0,300,120 scroll=0,0 band=0..6 cached=5
signal s 3' '0 signal s 3' \
  -- sh -c "'$tool' widget replay --tree '$dir/virtual.json' --size 400x400 --dump | grep -v provider"

# Caller-built rows: one column of every entry; the hovered row is built
# again with its flag. Mode None still reports the click.
tree rows '{"widget":"ListView","name":"l","new":[["Water","Heat","Gas"]],
 "calls":[["item_height",30],["height",60],["selection_mode","None"],["item_widget",{"type":"box","name":"r{index}-{selected}-{hovered}","size":[100,30]}],["on_select"]]}'
check_stdin rows 0 'l: on_select 1
ListView l 0,0,400,60 scroll=0,30 hovered=1
  Column - 0,0,100,90
    Box r0-false-false 0,0,100,30
    Box r1-false-true 0,30,100,30
    Box r2-false-false 0,60,100,30' $'0 move 20 40\n1 press left\n2 release left\n3 wheel -100 pixels' \
  -- "$tool" widget replay --tree "$dir/rows.json" --size 400x400 --dump

# Rebuilt with another provider of the same count (the element and its
# hovered row stay): the new provider fills the band, its titles show.
tree rebuilt '{"widget":"Reactive","name":"re","new":[{"signal":"v"}],"signals":{"v":0},"children":[
 {"widget":"ListView","name":"l","new":[{"virtual":3,"prefix":"A"}],"calls":[["height",120]]},
 {"widget":"ListView","name":"l","new":[{"virtual":3,"prefix":"B"}],"calls":[["height",120]]}]}'
check_stdin rebuilt 0 're: build 0
l: provider 0
l: provider 1
l: provider 2
re: build 1
l: provider 0
l: provider 1
l: provider 2
Reactive re 0,0,300,120
  ListView l 0,0,300,120 scroll=0,0 hovered=0 band=0..3 cached=3
signal v 1
main text 16,13,268,16 0.013702081,0.022173883,0.038204364,1 size=14 weight=400 align=4 "B0"
main text 16,53,268,16 0.013702081,0.022173883,0.038204364,1 size=14 weight=400 align=4 "B1"
main text 16,93,268,16 0.013702081,0.022173883,0.038204364,1 size=14 weight=400 align=4 "B2"' \
  $'0 move 10 10\n100 signal v 1' \
  -- sh -c "'$tool' widget replay --tree '$dir/rebuilt.json' --size 300x300 --dump --draw | grep -v -e rect -e clip"

# A list no taller than its thumb grabs the bar but does not move.
tree short '{"widget":"ListView","name":"l","new":[{"virtual":100,"prefix":"P"}],"calls":[["overscan",0],["width",300],["height",20]]}'
check_stdin short 0 'l: provider 0
ListView l 0,0,300,20 scroll=0,0 dragging band=0..1 cached=1' $'0 move 295 10\n1 press left\n2 move 295 18\n3 move 295 0' \
  -- "$tool" widget replay --tree "$dir/short.json" --size 400x400 --dump

# An empty list: its frame, and the wheel does nothing.
tree empty '{"widget":"ListView","name":"l","new":[[]],"calls":[["width",300],["height",200]]}'
check_stdin empty 0 'ListView l 0,0,300,200 scroll=0,0
main rect 0,0,300,200 1,1,1,1 r=8,8,8,8 border=1 0.7835379,0.79910284,0.83076996,1
main clip 0,0,300,200
main pop_clip
main rect 0,0,300,200 0,0,0,0 r=8,8,8,8 border=1 0.7835379,0.79910284,0.83076996,1' '0 wheel -40 pixels' \
  -- "$tool" widget replay --tree "$dir/empty.json" --size 400x400 --dump --draw

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null </dev/null"
}
bad item-field 'ListView: unknown item field badge' '{"widget":"ListView","new":[[{"title":"a","badge":"x"}]]}'
bad mode 'ListView: selection_mode: unknown value Many' '{"widget":"ListView","new":[[]],"calls":[["selection_mode","Many"]]}'
bad virtual 'ListView: a virtual source is {"virtual": N, "prefix": P}' '{"widget":"ListView","new":[{"virtual":-1}]}'
bad size 'ListView: height: expected a number of pixels or a percentage ("50%"), got "tall"' '{"widget":"ListView","new":[[]],"calls":[["height","tall"]]}'

finish

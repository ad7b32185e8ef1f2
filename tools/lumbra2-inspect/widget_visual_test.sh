#!/usr/bin/env bash
# lumbra2-inspect widget replay with the visual and drag widgets: their
# sizes and state words, a chip's clicks, an image of each source kind and
# its covering clip, an endless progress bar, a drag from a draggable onto
# a drop area, files dropped from outside, and refused nodes.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The image store logs the sources it cannot load.
export SPDLOG_LEVEL=off

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

# Without a measurer a chip's character is 0.65 x 13 wide; the image takes
# the logo's aspect from its style height.
tree page '{"widget":"Column","name":"c","children":[
  {"widget":"Chip","name":"ch","new":["abc"],"calls":[["on_click"],["deletable",true],["on_delete"]]},
  {"widget":"ProgressBar","name":"pb","new":[0.425],"calls":[["show_label",true]]},
  {"widget":"Divider","name":"d"},
  {"widget":"Card","name":"card","children":[{"type":"box","name":"in","size":[30,20]}]},
  {"widget":"Image","name":"logo","new":["rgba","logo",120,60,"#FFFFFFFF"],"styles":{"height":36}}]}'
check_stdin page 0 'Column c 0,0,400,129
  Chip ch 0,0,71.35,32
  ProgressBar pb 0,32,400,8 value=0.425 phase=0
  Divider d 0,40,400,1
  Card card 0,41,62,52
    Box in 16,57,30,20
  Image logo 0,93,72,36 ready natural=120x60' '' -- "$tool" widget replay --tree "$dir/page.json" --size 400x400 --dump
check_stdin page-draw 0 'main rect 0,32,170,8 0.043735027,0.22322798,0.92158204,1 r=4,4,4,4
main text 180,16,40,14 0.038204364,0.052860655,0.082282715,1 size=12 weight=400 align=5 "42%"
main shadow 0,41,62,52 0,0,0,0.15 blur=4 offset=0,1 r=12,12,12,12
main clip 0,41,62,52' '' -- sh -c "'$tool' widget replay --tree '$dir/page.json' --size 400x400 --draw |
  grep -e '170,8' -e '42%' -e shadow -e 'clip 0,41'"

# Without a width, a bar and a divider in a row are offered an unbounded
# width: each takes the 100 the row measured for it and draws there, and
# the box beside it starts at 100.
tree bar-row '{"widget":"Row","name":"r","children":[
  {"widget":"ProgressBar","name":"pb","new":[0.5]},{"type":"box","name":"b","size":[10,8]}]}'
check_stdin bar-in-row 0 'Row r 0,0,110,8
  ProgressBar pb 0,0,100,8 value=0.5 phase=0
  Box b 100,0,10,8
main rect 0,0,100,8 0.7835379,0.79910284,0.83076996,1 r=4,4,4,4
main rect 0,0,50,8 0.043735027,0.22322798,0.92158204,1 r=4,4,4,4' '' \
  -- "$tool" widget replay --tree "$dir/bar-row.json" --size 400x400 --dump --draw
tree divider-row '{"widget":"Row","name":"r","children":[
  {"widget":"Divider","name":"d"},{"type":"box","name":"b","size":[10,8]}]}'
check_stdin divider-in-row 0 'Row r 0,0,110,8
  Divider d 0,3.5,100,1
  Box b 100,0,10,8
main rect 0,3.5,100,1 0.7835379,0.79910284,0.83076996,1' '' \
  -- "$tool" widget replay --tree "$dir/divider-row.json" --size 400x400 --dump --draw

# Two clicks 150 ms apart click twice (the second press is a double
# click); a release over the close area deletes.
check_stdin chip-clicks 0 'ch: on_click
ch: on_click
ch: on_delete
  Chip ch 0,0,71.35,32 hovered close_hovered' \
  $'0 move 5 10\n1 press left\n2 release left\n150 press left\n160 release left\n400 move 60 10\n410 press left\n420 release left' \
  -- sh -c "'$tool' widget replay --tree '$dir/page.json' --size 400x400 --dump | grep -e ': on_' -e 'Chip'"

# A covering picture clips itself to its box; an endless bar's segment
# moves half the width a second; a selected, disabled chip is bold and
# half transparent.
tree look '{"widget":"Column","name":"c","children":[
  {"widget":"Image","name":"cover","new":["rgba","wide",120,60,"#FFFFFFFF"],"calls":[["fit","Cover"],["tint","#3B82F6"]],"styles":{"width":48,"height":36}},
  {"widget":"ProgressBar","name":"spin","new":[0],"calls":[["indeterminate",true]]},
  {"widget":"Chip","name":"sel","new":["abc"],"calls":[["selected",true],["disabled",true]]}]}'
check_stdin look 0 'Column c 0,0,200,76
  Image cover 0,0,48,36 ready natural=120x60
  ProgressBar spin 0,36,200,8 value=0 indeterminate phase=0.4959996
  Chip sel 0,44,45.35,32 selected disabled
main clip 0,0,48,36
main image 1 -12,0,72,36 uv=0,0,1,1 tint=0.043735027,0.22322798,0.92158204,1
main pop_clip
main clip 0,0,48,36
main pop_clip
main rect 0,36,200,8 0.7835379,0.79910284,0.83076996,1 r=4,4,4,4
main rect 99.19992,36,60.000004,8 0.043735027,0.22322798,0.92158204,1 r=4,4,4,4
main rect 0,44,45.35,32 0,0,0,0.5 r=16,16,16,16
main text 10,53.5,25.349998,15 0.038204364,0.052860655,0.082282715,0.5 size=13 weight=600 align=0 "abc"' \
  '1000 end' -- "$tool" widget replay --tree "$dir/look.json" --size 200x100 --dump --draw

# A file and its bytes are ready by the frame after their request; a URL
# and a missing file fail.
printf 'size 64 32\n' | "$tool" render -o "$dir/wide.png" >/dev/null
tree images '{"widget":"Column","name":"c","children":[
  {"widget":"Image","name":"file","new":["path","'"$dir"'/wide.png"]},
  {"widget":"Image","name":"bytes","new":["bytes","k","'"$dir"'/wide.png"],"styles":{"height":16}},
  {"widget":"Image","name":"url","new":["url","https://example.invalid/a.png"],"styles":{"width":30,"height":30}},
  {"widget":"Image","name":"missing","new":["path","'"$dir"'/none.png"],"styles":{"width":30,"height":30}}]}'
check_stdin images 0 'Column c 0,0,64,108
  Image file 0,0,64,32 ready natural=64x32
  Image bytes 0,32,32,16 ready natural=64x32
  Image url 0,48,30,30 failed
  Image missing 0,78,30,30 failed' '1 end' -- "$tool" widget replay --tree "$dir/images.json" --dump
check_stdin image-loading 0 'Image file 0,0,200,150 loading
main rect 0,0,200,150 0.8962694,0.90466136,0.92158204,1 r=4,4,4,4
main text 90,57,20,20 0.33245158,0.3662527,0.42869055,0.5 size=16 weight=400 align=5 "🖼"
main text 0,83,200,16 0.33245158,0.3662527,0.42869055,0.5 size=11 weight=400 align=5 "Loading..."' '0 end' \
  -- "$tool" widget replay --dump --draw --tree \
  <(printf '%s' '{"widget":"Image","name":"file","new":["path","'"$dir"'/wide.png"]}')

# A bar dragged past its threshold onto an hour: enter, leave, then the
# drop with its point; a release without movement waits for a double click.
tree plan '{"widget":"Column","name":"c","children":[
  {"widget":"Draggable","name":"bar","new":["gantt-bar","rule-7"],"calls":[["label","Rule 7"],["on_click"]],"children":[{"type":"box","name":"in","size":[100,30]}]},
  {"widget":"DropArea","name":"hour","calls":[["accept_types",["gantt-bar"]],["on_drag_enter"],["on_drag_leave"],["on_drop_info"]]},
  {"widget":"DropArea","name":"list"}]}'
check_stdin drag-drop 0 'hour: on_drag_enter
hour: on_drag_leave
hour: on_drop_info "gantt-bar" "rule-7" 50,70 50,40
Column c 0,0,400,190
  Draggable bar 0,0,100,30
    Box in 0,0,100,30
  DropArea hour 0,30,400,80
  DropArea list 0,110,400,80' \
  $'0 move 10 10\n1 press left\n2 move 13 14\n3 move 13 14.1\n4 move 50 60\n5 move 50 70\n6 release left' \
  -- "$tool" widget replay --tree "$dir/plan.json" --size 400x400 --dump
check_stdin drag-dragging 0 '  Draggable bar 0,0,100,30 pressed dragging' $'0 move 10 10\n1 press left\n2 move 13 14.1' \
  -- sh -c "'$tool' widget replay --tree '$dir/plan.json' --size 400x400 --dump | grep Draggable"
check_stdin drop-listed 0 '  DropArea list 0,110,400,80 dropped=["rule-7","/tmp/x.csv"]' \
  $'0 move 10 10\n1 press left\n2 move 13 14.1\n3 move 50 150\n4 release left\n5 drop "/tmp/x.csv"' \
  -- sh -c "'$tool' widget replay --tree '$dir/plan.json' --size 400x400 --dump | grep 'DropArea list'"
check_stdin drag-click 0 'bar: on_click' $'0 move 10 10\n1 press left\n2 release left' \
  -- "$tool" widget replay --tree "$dir/plan.json" --size 400x400

# Without on_double_click a quick second press is a press: two clicks
# 100 ms apart click twice, and a quick press that moves drags.
check_stdin drag-quick-presses 0 'bar: on_click
bar: on_click
bar: on_click
  Draggable bar 0,0,100,30 pressed dragging' \
  $'0 move 10 10\n1 press left\n2 release left\n100 press left\n110 release left\n400 press left\n410 release left\n500 press left\n510 move 40 10' \
  -- sh -c "'$tool' widget replay --tree '$dir/plan.json' --size 400x400 --dump | grep -e ': on_' -e Draggable"

tree twice '{"widget":"Draggable","name":"bar","new":["gantt-bar","rule-7"],"calls":[["on_click"],["on_double_click"]],"children":[{"type":"box","name":"in","size":[100,30]}]}'
check_stdin click-pending 0 'Draggable bar 0,0,100,30 pending
  Box in 0,0,100,30' $'0 move 10 10\n1 press left\n2 release left\n100 end' \
  -- "$tool" widget replay --tree "$dir/twice.json" --dump
check_stdin click-waited 0 'bar: on_click' $'0 move 10 10\n1 press left\n2 release left' \
  -- "$tool" widget replay --tree "$dir/twice.json"
check_stdin double-click 0 'bar: on_double_click' $'0 move 10 10\n1 press left\n2 release left\n100 press left\n110 release left' \
  -- "$tool" widget replay --tree "$dir/twice.json"

# A file over the window enters every area accepting files; the drop goes
# to the one under the pointer and ends the hovering of all.
tree files '{"widget":"Column","name":"c","children":[
  {"widget":"DropArea","name":"first","calls":[["accept_types",["file"]],["on_drag_enter"],["on_drag_leave"]]},
  {"widget":"DropArea","name":"second","calls":[["accept_types",["file"]],["on_drag_enter"],["on_drag_leave"]]},
  {"widget":"DropArea","name":"bars","calls":[["accept_types",["gantt-bar"]],["on_drag_enter"],["on_drop"]]}]}'
check_stdin file-hover 0 'first: on_drag_enter
second: on_drag_enter
Column c 0,0,300,240
  DropArea first 0,0,300,80 hovering
  DropArea second 0,80,300,80 hovering
  DropArea bars 0,160,300,80' $'0 move 10 10\n1 hover "/tmp/readings.csv"' \
  -- "$tool" widget replay --tree "$dir/files.json" --size 300x300 --dump
check_stdin file-drop 0 'first: on_drag_enter
second: on_drag_enter
first: on_drag_leave
second: on_drag_leave
Column c 0,0,300,240
  DropArea first 0,0,300,80 dropped=["/tmp/readings.csv"]
  DropArea second 0,80,300,80
  DropArea bars 0,160,300,80' $'0 move 10 10\n1 hover "/tmp/readings.csv"\n2 drop "/tmp/readings.csv"' \
  -- "$tool" widget replay --tree "$dir/files.json" --size 300x300 --dump
check_stdin file-cancel 0 'first: on_drag_enter
second: on_drag_enter
first: on_drag_leave
second: on_drag_leave' $'0 move 10 10\n1 hover "/tmp/readings.csv"\n2 hover-cancel' \
  -- "$tool" widget replay --tree "$dir/files.json" --size 300x300

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null </dev/null"
}
bad image-kind 'Image: unknown source kind file' '{"widget":"Image","new":["file","a.png"]}'
bad image-pixel 'Image: a pixel is #RRGGBBAA' '{"widget":"Image","new":["rgba","k",2,2,"#FFFFFF"]}'
bad image-bytes "Image: cannot read $dir/none.png" '{"widget":"Image","new":["bytes","k","'"$dir"'/none.png"]}'
bad image-fit 'Image: fit: unknown value Stretch' '{"widget":"Image","new":["url","u"],"calls":[["fit","Stretch"]]}'
bad chip-children 'Chip: takes no children' '{"widget":"Chip","new":["a"],"children":[{"type":"box"}]}'
bad drop-types 'DropArea: accept_types: needs a list of texts' '{"widget":"DropArea","calls":[["accept_types","file"]]}'
bad draggable-new 'Draggable: takes 2 arguments, got 1' '{"widget":"Draggable","new":["t"]}'

finish

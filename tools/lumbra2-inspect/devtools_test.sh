#!/usr/bin/env bash
# lumbra2-inspect devtools and debug: the developer panel driven through a
# headless application, its parts drawn on their own, and the frame-rate
# overlay.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

cat > "$dir/tree.json" <<'JSON'
{"type":"box","name":"root","children":[
  {"type":"box","name":"a","size":[300,50],"children":[{"type":"box","name":"a1","size":[100,20]}]},
  {"type":"button","name":"b","size":[80,30]}]}
JSON

# F12 opens the panel with the rows that have children expanded; a press on
# the first row (930 + 8, 33) selects the root; the press on the panel and
# its release never reach the application; the key after it is logged.
check_stdin replay-select 0 'devtools visible=true picking=false tab=Elements selected=root hovered=- picking_hovered=- width=350 scroll=0,0,0 paused=false resizing=false expanded=[root, a]
event 9.0 "KeyDown(A)" Ignored' \
  $'0 key F12 down\n5 move 1000 40\n6 press left\n7 move 1000 400\n8 release left\n9 key KeyA down' \
  -- "$tool" devtools replay --tree "$dir/tree.json"
# The grip (926 to 932) dragged past the window's left edge: 600 wide. A
# root without children is never expanded.
check_stdin replay-grip 0 'devtools visible=true picking=false tab=Elements selected=- hovered=- picking_hovered=- width=600 scroll=0,0,0 paused=false resizing=false expanded=[]' \
  $'0 key F12 down\n5 move 928 300\n6 press left\n7 move -50 300\n8 release left' -- "$tool" devtools replay
# Picking over the application: the button is picked, its parent row opens.
check_stdin replay-pick 0 'devtools visible=true picking=false tab=Elements selected=b hovered=- picking_hovered=- width=350 scroll=0,0,0 paused=false resizing=false expanded=[root, a]' \
  $'0 key F12 down\n1 mods ctrl alt\n2 key KeyC down\n3 mods\n5 move 20 60\n6 press left' \
  -- "$tool" devtools replay --tree "$dir/tree.json"
check_stdin replay-events 0 'root: KeyDown(A)
devtools visible=false picking=false tab=Elements selected=- hovered=- picking_hovered=- width=350 scroll=0,0,0 paused=false resizing=false expanded=[]' \
  $'0 key KeyA down' -- "$tool" devtools replay --events
check_stdin replay-hidden-draws-nothing 0 'devtools visible=false picking=false tab=Elements selected=- hovered=- picking_hovered=- width=350 scroll=0,0,0 paused=false resizing=false expanded=[]' \
  $'0 key F12 down\n1 key F12 down' -- "$tool" devtools replay --draw

# The selection near the top: its label goes below it.
check highlight-select 0 'overlay0 rect 0,0,100,20 0.231,0.51,0.965,0.15
overlay0 rect 0,0,100,2 0.231,0.51,0.965,0.6
overlay0 rect 0,18,100,2 0.231,0.51,0.965,0.6
overlay0 rect 0,0,2,20 0.231,0.51,0.965,0.6
overlay0 rect 98,0,2,20 0.231,0.51,0.965,0.6
overlay0 rect 0,22,73,16 0.231,0.51,0.965,0.9 r=3,3,3,3
overlay0 text 4,24,65,12 0.847,0.847,0.847,1 size=10 weight=400 align=4 "Box 100x20"' \
  -- "$tool" devtools highlight --tree "$dir/tree.json" --select a1 --size 400x300
check highlight-unknown 1 '' -- "$tool" devtools highlight --tree "$dir/tree.json" --select nobody

check_stdin styles-rules 0 'main text 4,172,292,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "Matching Rules"
main text 4,190,288,14 0.337,0.612,0.839,1 size=12 weight=400 align=4 "Box:hover {"
main text 16,208,120,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "color:"
main text 136,208,160,14 0.808,0.596,0.4,1 size=12 weight=400 align=4 "#3B82F6"
main text 16,226,120,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "width:"
main text 136,226,160,14 0.71,0.808,0.659,1 size=12 weight=400 align=4 "10px"
main text 4,244,292,14 0.337,0.612,0.839,1 size=12 weight=400 align=4 "}"
main pop_clip' 'Box:hover { width: 10px; color: #3B82F6; }' \
  -- bash -c '"$0" devtools styles --tree "$1" --select a --rect 0,0,300,400 | sed -n "/Matching/,\$p"' "$tool" "$dir/tree.json"
check_stdin styles-nothing-selected 0 'main clip 0,0,300,400
main text 4,20,292,14 0.6,0.6,0.6,1 size=12 weight=400 align=4 "Select an element to view styles"
main pop_clip' '' -- "$tool" devtools styles --tree "$dir/tree.json" --rect 0,0,300,400

# One timing of 1 + 2 + 3 ms: 167 fps in green, bars of 6, 12 and 18 px in
# the rightmost slot, no averages, memory at y + 400.
check_stdin profiler-one 0 'main text 94,20,150,14 0.298,0.686,0.314,1 size=12 weight=400 align=4 "167"
main text 94,38,150,14 0.298,0.686,0.314,1 size=12 weight=400 align=4 "167"
main rect 243,324,0,6 0.337,0.612,0.839,0.8
main rect 243,312,0,12 0.71,0.808,0.659,0.8
main rect 243,294,0,18 0.808,0.596,0.4,0.8
main text 4,402,240,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "Memory"
main text 94,438,150,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "9 KB"' \
  '1000 2000 3000 6000 5 6 7 8 9 10' \
  -- bash -c '"$0" devtools profiler --rect 0,0,248,767 | grep -E "\"167\"|rect 243|Memory|KB"' "$tool"
check_stdin profiler-bad 1 '' '1 2 3' -- "$tool" devtools profiler

check_stdin events-newest-first 0 'main clip 0,33,300,200
main rect 0,33,300,18 0.6,0.2,0.2,0.3
main text 4,35,292,14 1,0.4,0.4,1 size=12 weight=400 align=4 "PAUSED (click to resume)"
main rect 0,53,300,1 0.25,0.25,0.25,1
main text 2,58,60,14 0.6,0.6,0.6,1 size=10 weight=400 align=4 "[12.35s]"
main text 62,58,170,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "MouseDown(Left)"
main text 234,58,62,14 0.5,0.5,0.5,1 size=10 weight=400 align=4 "Ignored"
main text 2,76,60,14 0.6,0.6,0.6,1 size=10 weight=400 align=4 "[1.00s]"
main text 62,76,170,14 0.847,0.847,0.847,1 size=12 weight=400 align=4 "KeyDown(A)"
main text 234,76,62,14 0.298,0.686,0.314,1 size=10 weight=400 align=4 "Handled"
main pop_clip' $'1000 Handled KeyDown(A)\n12345.6 Ignored MouseDown(Left)' \
  -- "$tool" devtools events --rect 0,33,300,200 --paused

check value-kinds 0 '"#3B82F6" 0.808,0.596,0.4,1
"#3B82F680" 0.808,0.596,0.4,1
"1.5em" 0.71,0.808,0.659,1
"var(--x)" 0.337,0.612,0.839,1
"linear-gradient(90deg, 2 stops)" 0.847,0.847,0.847,1
"inherit" 0.847,0.847,0.847,1' \
  -- "$tool" devtools value '#3B82F6' '#3B82F680' 1.5em 'var(--x)' 'linear-gradient(90deg, #000, #fff)' inherit
check wrap-separators 0 'budget 10
".a, .bb, "
".cc .dd "
".e {"' -- "$tool" devtools wrap --width 50 '.a, .bb, .cc .dd .e {'
check wrap-none 0 'budget 10
"aaaaaaaaaa"
"bbbbbbbbbb"
"ccccc"' -- "$tool" devtools wrap --width 80 aaaaaaaaaabbbbbbbbbbccccc
check wrap-usage 2 '' -- "$tool" devtools wrap x

check_stdin debug-overlay-empty 0 'overlay0 rect 550,10,240,160 0,0,0,0.75 r=6,6,6,6
overlay0 text 558,18,224,16 1,0.3,0.3,1 size=12 weight=400 align=4 "FPS: 0"
overlay0 text 558,34,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Avg FPS: 0"
overlay0 text 558,50,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Frame: 0.00 ms"
overlay0 text 558,66,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Avg: 0.00 ms"
overlay0 text 558,82,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Min/Max: inf/0.00 ms"
overlay0 text 558,98,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Draw calls: 1"
overlay0 text 558,114,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Verts: 2  Elems: 3"
overlay0 text 558,130,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Glyphs: 4  Atlas: 5 KB"
overlay0 text 558,146,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "DL Commands: 6"' '' \
  -- "$tool" debug overlay --size 800x600 --counts 1,2,3,4,5,6
check_stdin debug-overlay-fifty 0 'overlay0 text 558,18,224,16 0,1,0,1 size=12 weight=400 align=4 "FPS: 50"
overlay0 text 558,34,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Avg FPS: 50"
overlay0 text 558,82,224,16 0.85,0.85,0.85,1 size=12 weight=400 align=4 "Min/Max: 20.00/20.00 ms"' \
  $'0.02\n0.02\n0.02' -- bash -c '"$0" debug overlay --size 800x600 | grep -E "FPS: |Min"' "$tool"
check debug-overlay-counts 2 '' -- "$tool" debug overlay --counts 1,2

finish

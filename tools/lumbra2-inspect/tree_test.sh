#!/usr/bin/env bash
# lumbra2-inspect tree: reconciliation, rebuild passes, routing and drawing.
tool="$1"
. "$(dirname "$0")/testlib.sh"

# reconcile: kept positions, a changed type, a removed subtree, new elements.
check_stdin reconcile-classes 0 'R 1 kept dirty=3
  A 2 kept dirty=3 restyle
removed 3' '{"before": [{"type":"A"},{"type":"B"}], "after": [{"type":"A","classes":["x"]}]}' \
  -- "$tool" tree reconcile
check_stdin reconcile-types 0 'R 1 kept dirty=3
  A 2 kept dirty=3 restyle
  C 6 new dirty=0 restyle
  A 5 kept dirty=0
  R 7 new dirty=3 restyle
    D 8 new dirty=0 restyle
removed 3 4' '{"before": [{"type":"A","styles":{"opacity":0.5}},{"type":"B","children":[{"type":"C"}]},{"type":"A"}],
  "after": [{"type":"A","styles":{"opacity":0.6}},{"type":"C"},{"type":"A"},{"type":"R","children":[{"type":"D"}]}]}' \
  -- "$tool" tree reconcile
check_stdin reconcile-nothing-removed 0 'R 1 kept dirty=3
  A 2 kept dirty=0
removed -' '{"before": [{"type":"A"}], "after": [{"type":"A"}]}' -- "$tool" tree reconcile

# rebuild: one pass per level, at most eight per call.
check_stdin rebuild-nested 0 'call 1 rebuilt=true elements=3 pending=0' \
  '{"type":"R","children":[{"type":"R","children":[{"type":"R"}]}]}' -- "$tool" tree rebuild
nine='{"type":"R","children":[{"type":"R","children":[{"type":"R","children":[{"type":"R","children":[{"type":"R","children":[{"type":"R","children":[{"type":"R","children":[{"type":"R","children":[{"type":"R"}]}]}]}]}]}]}]}]}'
check_stdin rebuild-nine-levels 0 'call 1 rebuilt=true elements=9 pending=1
call 2 rebuilt=true elements=9 pending=0
call 3 rebuilt=false elements=9 pending=0' "$nine" -- "$tool" tree rebuild --calls 3

# route: a press in scrolled content captures the pointer until release.
list='{"type":"A","rect":[0,0,400,400],"children":[{"type":"B","rect":[0,50,200,100],"scroll":[0,40],"children":[
  {"type":"C","rect":[0,130,100,30],"on":{"MouseDown":["handle","cursor text"],"MouseUp":["handle"],"MouseMove":["handle"]}}]}]}'
check_stdin route-pressed 0 'down -> 3 (10, 140) handled
= handled=true pressed=3 last_click=3 hover=[] overlays=[] cursor=text requests=[]
move -> 1 (300, 300) unhandled
move -> 3 (300, 340) handled
= handled=true pressed=3 last_click=3 hover=[1] overlays=[] cursor=- requests=[]
up -> 3 (300, 340) handled
= handled=true pressed=- last_click=3 hover=[1] overlays=[] cursor=- requests=[]' "$list" \
  -- "$tool" tree route down 10 100 move 300 300 up 300 300

# Keys without focus: children first, later siblings first. Re-opening an
# overlay keeps one entry; a press outside it reaches it before the rest.
overlay='{"type":"A","rect":[0,0,400,400],"children":[{"type":"B","rect":[0,0,100,100],"children":[
  {"type":"C","rect":[0,0,10,10]},{"type":"D","rect":[0,0,10,10],"on":{"MouseDown":["open_overlay 100 50 80 40","handle"]}}]},
  {"type":"E","rect":[200,0,100,100],"on":{"KeyDown":["handle"]}}]}'
check_stdin route-overlay 0 'key -> 5 handled
= handled=true pressed=- last_click=- hover=[] overlays=[] cursor=- requests=[]
down -> 4 (5, 5) handled
= handled=true pressed=4 last_click=4 hover=[] overlays=[4@(100,50) 80x40 - -] cursor=- requests=[]
down -> 4 (5, 5) handled
down -> 4 (5, 5) handled
= handled=true pressed=4 last_click=4 hover=[] overlays=[4@(100,50) 80x40 - -] cursor=- requests=[]' "$overlay" \
  -- "$tool" tree route key Enter down 5 5 down 5 5

check_stdin route-close-once 0 'key -> 3 unhandled
key -> 2 unhandled
key -> 1 unhandled
= handled=false pressed=- last_click=- hover=[] overlays=[] cursor=- requests=[close]' \
  '{"type":"A","on":{"KeyDown":["close"]},"children":[{"type":"B","on":{"KeyDown":["close"]},"children":[{"type":"C"}]}]}' \
  -- "$tool" tree route key Enter

# Scrolling into view asks the nearest container; a drag reaches the drop targets.
scroll='{"type":"A","rect":[0,0,400,400],"children":[{"type":"B","rect":[0,100,400,200],"scroll":[0,200],"flags":["scroll_container"],"top_inset":10,
  "children":[{"type":"C","rect":[0,450,100,30],"on":{"MouseDown":["scroll_into_view","drag row7","handle"]}}]},
  {"type":"D","rect":[0,0,50,50],"flags":["drop_target"],"on":{"DragMove":["handle"]}}]}'
check_stdin route-scroll-drag 0 'down -> 3 (10, 450) handled
ensure_visible 2 y=340 h=30
= handled=true pressed=3 last_click=3 hover=[] overlays=[] cursor=- requests=[]
drag-move -> 4 (20, 30) handled
= handled=true pressed=3 last_click=3 hover=[] overlays=[] cursor=- requests=[]' "$scroll" \
  -- "$tool" tree route down 10 250 drag-move 20 30

# A modal overlay opened by an intercepting element takes keys and moves.
check_stdin route-modal 0 'down -> 2 (5, 5) unhandled
down -> 1 (5, 5) unhandled
= handled=false pressed=- last_click=- hover=[] overlays=[2@(10,10) 50x50 modal -] cursor=- requests=[]
key -> 2 unhandled
= handled=false pressed=- last_click=- hover=[] overlays=[2@(10,10) 50x50 modal -] cursor=- requests=[]' \
  '{"type":"A","rect":[0,0,400,400],"children":[{"type":"B","rect":[0,0,400,400],"flags":["intercept"],
  "on":{"MouseDown":["open_overlay 10 10 50 50 modal"]},"children":[{"type":"C","rect":[0,0,10,10],"on":{"MouseDown":["handle"]}}]}]}' \
  -- "$tool" tree route down 5 5 key Escape

# draw: stack barriers, culling (never a child without area), clips.
check_stdin draw-stack 0 'rect 1 0 0 100 100
rect 2 0 0 50 50
rect 3 0 0 0 10
z_barrier
rect 5 0 0 10 10
push_clip_rounded 0 0 10 10 4 0 0 0
rect 6 1 1 2 2
pop_clip
visits=4 culled=1 invisible=0' \
  '{"type":"A","rect":[0,0,100,100],"children":[{"type":"B","hint":"Stack","rect":[0,0,50,50],"children":[
  {"type":"C","rect":[0,0,0,10]},{"type":"D","rect":[500,500,10,10]},{"type":"E","rect":[0,0,10,10],"clip":[4,0,0,0],"children":[{"type":"F","rect":[1,1,2,2]}]}]}]}' \
  -- "$tool" tree draw --viewport 100x100
check_stdin draw-scrolled-tooltip 0 'rect 1 0 0 100 100
rect 2 0 0 100 100
push_clip 0 0 100 100
rect 4 0 220 100 50
pop_clip
rect 7 0 0 20 20
rect 6 0 0 20 20
rect 8 500 500 30 10
visits=6 culled=1 invisible=1' \
  '{"type":"A","rect":[0,0,100,100],"children":[{"type":"B","rect":[0,0,100,100],"scroll":[0,200],"clip":[0,0,0,0],"children":[
  {"type":"C","rect":[0,100,100,50]},{"type":"D","rect":[0,220,100,50]},{"type":"E","rect":[0,250,100,50],"flags":["hidden"]}]},
  {"type":"F","hint":"Tooltip","rect":[0,0,20,20],"children":[{"type":"G","rect":[0,0,20,20]},{"type":"H","rect":[500,500,30,10]}]}]}' \
  -- "$tool" tree draw --viewport 100x100

check_stdin draw-transform 0 'rect 1 0 0 100 100
push_transform
rect 2 0 0 50 50
rect 3 0 0 10 10
pop_transform
visits=2 culled=0 invisible=0' \
  '{"type":"A","rect":[0,0,100,100],"children":[{"type":"B","rect":[0,0,50,50],"translate":[5,0],"children":[{"type":"C","rect":[0,0,10,10]}]}]}' \
  -- "$tool" tree draw --viewport 100x100

# Bad input and usage.
check_stdin unknown-field 1 '' '{"type":"A","bad":1}' -- "$tool" tree draw
check_stdin unknown-type 1 '' '{"type":"Z"}' -- "$tool" tree rebuild
check_stdin not-json 1 '' 'nope' -- "$tool" tree rebuild
check_stdin bad-rect 1 '' '{"type":"A","rect":[1,2]}' -- "$tool" tree draw
check_stdin bad-action 1 '' '{"type":"A","on":{"MouseDown":["jump"]}}' -- "$tool" tree route down 1 1
check_stdin error-text 1 'error: unknown field bad' '{"type":"A","bad":1}' -- bash -c "\"$tool\" tree draw 2>&1 >/dev/null"
check no-events 2 '' -- "$tool" tree route
check bad-calls 2 '' -- "$tool" tree rebuild --calls 0
check bad-viewport 2 '' -- "$tool" tree draw --viewport 10
check usage 2 '' -- "$tool" tree

finish

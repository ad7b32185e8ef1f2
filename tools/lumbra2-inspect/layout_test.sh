#!/usr/bin/env bash
# lumbra2-inspect layout: rectangles, pass counters and what the pass hands
# the elements, for trees on stdin and follow-up passes.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin row 0 'pass 1 visits=3 cache_hits=0 grid_estimated=0
1 Row x=0 y=0 w=75 h=20 calls=2
2 Center x=0 y=0 w=40 h=10 calls=1
3 Center x=45 y=0 w=30 h=20 calls=1' \
  '{"hint":"Row","args":[5],"children":[{"leaf":[40,10]},{"leaf":[30,20]}]}' -- "$tool" layout --max 800x600

# Column fields in order, enumerators by name; margins, flex grow, explicit size.
check_stdin column-args 0 'pass 1 visits=3 cache_hits=0 grid_estimated=0
1 Column x=0 y=0 w=200 h=100 calls=1
2 Center x=3 y=4 w=196 h=10 calls=1
3 Center x=2 y=18 w=10 h=80 calls=1' \
  '{"hint":"Column","args":[0,"Stretch","End",2,2,2,2,true],"explicit":[null,100],"children":[
    {"leaf":[10,10],"margin":[1,2,3,4]},{"leaf":[10,0],"flex_grow":1,"limits":[null,null,5,null]}]}' \
  -- "$tool" layout --max 200x300

check_stdin grid-unbounded 0 'pass 1 visits=5 cache_hits=0 grid_estimated=0
1 Grid x=0 y=0 w=248 h=10 calls=1
grid 1 col_width=80 row_tops=[0,10]
2 Center x=0 y=0 w=80 h=10 calls=2
3 Center x=84 y=0 w=80 h=10 calls=2' \
  '{"hint":"Grid","args":[3,0,4],"children":[{"leaf":[50,10]},{"leaf":[80,10]}]}' -- "$tool" layout --max infxinf

check_stdin grid-masonry 0 'pass 1 visits=6 cache_hits=0 grid_estimated=0
1 Grid x=0 y=0 w=300 h=105 calls=1
grid 1 masonry columns=[[0:0-20 2:30-70 4:80-105] [1:0-30 3:40-50]]
2 Center x=0 y=0 w=150 h=20 calls=1
3 Center x=150 y=0 w=150 h=30 calls=1
4 Center x=0 y=30 w=150 h=40 calls=1
5 Center x=150 y=40 w=150 h=10 calls=1
6 Center x=0 y=80 w=150 h=25 calls=1' \
  '{"hint":"Grid","args":[2,10,0,true],"children":[{"leaf":[5,20]},{"leaf":[5,30]},{"leaf":[5,40]},{"leaf":[5,10]},{"leaf":[5,25]}]}' \
  -- "$tool" layout --max 300xinf

# A second pass with nothing changed measures nothing; a dirty leaf is
# measured again with its parent while its sibling answers from the cache.
check_stdin scroll-then 0 'pass 1 visits=4 cache_hits=0 grid_estimated=0
1 Scroll x=0 y=0 w=116 h=46 calls=3
scroll 1 viewport=116x46 content=100x30 offset=0,5 rows=2
2 Column x=8 y=8 w=100 h=30 calls=1
3 Center x=8 y=8 w=100 h=10 calls=1
4 Center x=8 y=18 w=100 h=20 calls=1
ensure_visible 1 y=10 h=20
pass 2 visits=0 cache_hits=0 grid_estimated=0
1 Scroll x=0 y=0 w=116 h=46 calls=0
scroll 1 viewport=116x46 content=100x30 offset=0,5 rows=2
2 Column x=8 y=8 w=100 h=30 calls=0
3 Center x=8 y=8 w=100 h=10 calls=0
4 Center x=8 y=18 w=100 h=20 calls=0
pass 3 visits=4 cache_hits=1 grid_estimated=0
1 Scroll x=0 y=0 w=200 h=100 calls=3
scroll 1 viewport=200x100 content=100x70 offset=0,5 rows=2
2 Column x=8 y=8 w=100 h=70 calls=1
3 Center x=8 y=8 w=100 h=50 calls=1
4 Center x=8 y=58 w=100 h=20 calls=0' \
  '{"hint":"Scroll","args":[8,8,8,8,true,true],"scroll":[0,5],"children":[{"hint":"Column","children":[{"leaf":[100,10]},{"leaf":[100,20]}]}]}' \
  -- "$tool" layout --max infxinf --then 'into-view=4' --then 'size=3:100,50;max=200x100'

check_stdin container-hide-show-hint 0 'pass 1 visits=3 cache_hits=0 grid_estimated=0
1 Container x=0 y=0 w=136 h=96 calls=2
content 1 120x80
2 Center x=8 y=8 w=100 h=30 calls=1
3 Center x=8 y=8 w=120 h=50 calls=1
pass 2 visits=3 cache_hits=1 grid_estimated=0
1 Container x=0 y=0 w=136 h=66 calls=2
content 1 120x50
2 Center x=8 y=8 w=0 h=0 calls=0
3 Center x=8 y=8 w=120 h=50 calls=0
pass 3 visits=3 cache_hits=0 grid_estimated=0
1 Container x=0 y=0 w=122 h=82 calls=2
content 1 120x80
2 Center x=1 y=1 w=100 h=30 calls=1
3 Center x=1 y=1 w=120 h=50 calls=1' \
  '{"hint":"Container","args":[8,8,8,8],"children":[{"leaf":[100,30]},{"leaf":[120,50]}]}' \
  -- "$tool" layout --max 800x600 --then 'hide=2' --then 'show=2;dirty=3;hint=1:[1,1,1,1]'

# Overlay kinds: a hidden relayout boundary still calls its layout; the
# portal's content goes against the window corner once shown, and showing
# it lays out the portal alone.
check_stdin portal-floating 0 'pass 1 visits=4 cache_hits=0 grid_estimated=0
1 Column x=0 y=0 w=0 h=0 calls=1
2 Portal x=0 y=0 w=0 h=0 calls=1
3 Center x=776 y=584 w=0 h=0 calls=0
4 FloatingWindow x=0 y=0 w=0 h=0 calls=1
content 4 50x60
5 Center x=30 y=40 w=50 h=60 calls=1
pass 2 visits=3 cache_hits=1 grid_estimated=0
1 Column x=0 y=0 w=0 h=0 calls=0
2 Portal x=0 y=0 w=0 h=0 calls=1
content 2 200x100
3 Center x=576 y=484 w=200 h=100 calls=1
4 FloatingWindow x=0 y=0 w=0 h=0 calls=0
content 4 50x60
5 Center x=30 y=40 w=50 h=60 calls=0' \
  '{"hint":"Column","children":[{"hint":"Portal","args":[1,16,24],"visible":false,"boundary":true,"children":[{"leaf":[200,100]}]},
    {"hint":"FloatingWindow","args":[30,40],"children":[{"leaf":[50,60]}]}]}' \
  -- "$tool" layout --max 800x600 --then 'show=2'

check_stdin tooltip-hidden-content 0 'pass 1 visits=2 cache_hits=0 grid_estimated=0
1 Tooltip x=0 y=0 w=80 h=20 calls=1
2 Center x=0 y=0 w=80 h=20 calls=1
3 Center x=0 y=0 w=0 h=0 calls=0' \
  '{"hint":"Tooltip","args":[3,6,10,10,10,10],"active":1,"children":[{"leaf":[80,20]},{"leaf":[100,20]}]}' \
  -- "$tool" layout --max 800x600

# The trace goes to stderr exactly as the library writes it; stdout stays.
trace='[MEASURE] Element 1 - hint: Padding { left: 10.0, top: 0.0, right: 0.0, bottom: 0.0 }
  constraints: min=0.0x0.0 max=100.0x50.0
  [MEASURE] Element 2 - hint: Center
    constraints: min=0.0x0.0 max=90.0x50.0
    leaf: 20.0x5.0 -> clamped: 20.0x5.0
    -> measured: 20.0x5.0
  Padding: 30.0x5.0
  -> measured: 30.0x5.0
[POSITION] Element 1 at (0.0, 0.0)
  [POSITION] Element 2 at (10.0, 0.0)'
check_stdin trace 0 "$trace" '{"hint":"Padding","args":[10],"children":[{"leaf":[20,5]}]}' \
  -- bash -c "LUMBRA_LAYOUT_LOG=1 \"$tool\" layout --max 100x50 2>&1 >/dev/null"
check_stdin trace-stdout 0 'pass 1 visits=2 cache_hits=0 grid_estimated=0
1 Padding x=0 y=0 w=30 h=5 calls=1
2 Center x=10 y=0 w=20 h=5 calls=1' '{"hint":"Padding","args":[10],"children":[{"leaf":[20,5]}]}' \
  -- bash -c "LUMBRA_LAYOUT_LOG=1 \"$tool\" layout --max 100x50 2>/dev/null"

check_stdin unknown-kind 1 '' '{"hint":"Bogus"}' -- "$tool" layout
check_stdin unknown-field 1 '' '{"leaf":[1,2],"extra":1}' -- "$tool" layout
check_stdin bad-alignment 1 '' '{"hint":"Row","args":[0,0,"Sideways"],"children":[]}' -- "$tool" layout
check_stdin too-many-args 1 '' '{"hint":"Split","args":[true,0.5,4,9]}' -- "$tool" layout
check_stdin not-json 1 '' '{"leaf":' -- "$tool" layout
check_stdin error-text 1 'error: node: unknown field extra' '{"leaf":[1,2],"extra":1}' \
  -- bash -c "\"$tool\" layout 2>&1"
check_stdin unknown-element 1 'pass 1 visits=1 cache_hits=0 grid_estimated=0
1 Center x=0 y=0 w=1 h=2 calls=1' '{"leaf":[1,2]}' -- "$tool" layout --then 'dirty=9'
check_stdin usage 2 '' '{"leaf":[1,2]}' -- "$tool" layout --max 3

finish

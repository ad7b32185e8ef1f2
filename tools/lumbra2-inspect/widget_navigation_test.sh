#!/usr/bin/env bash
# lumbra2-inspect widget replay with the navigation widgets: a router shared
# by name and its navigate lines, the back key, tabs on a signal with their
# close box, the breadcrumb's clicks, the frame containers, the stepper's
# states, their dump words, and refused nodes and events.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

# Each route change builds the page afresh one frame later; a path without
# a route shows nothing; the back key steps back and keeps the history. The
# view takes the whole window, whatever its page measures.
tree router '{"widget":"RouterView","name":"view",
  "new":[{"router":"app","initial":"dashboard","names":["dashboard","devices"]}],
  "calls":[["route","dashboard",{"type":"box","name":"dash","size":[40,10]}],
           ["route","devices",{"widget":"Probe","name":"dev"}]]}'
check_stdin router-navigate 0 'view: route "dashboard" 0
view: route "devices" 1
RouterView view 0,0,300,200 path="devices" history=["dashboard","devices"] index=1
  Probe dev 0,0,20,20' '0 navigate app "devices"' \
  -- "$tool" widget replay --tree "$dir/router.json" --size 300x200 --dump
check_stdin router-back 0 'view: route "dashboard" 0
view: route "devices" 1
view: route "devices" 1
RouterView view 0,0,300,200 path="devices" history=["dashboard","devices","readings"] index=1
  Probe dev 0,0,20,20' $'0 navigate app "devices"\n20 navigate app "readings"\n40 back' \
  -- "$tool" widget replay --tree "$dir/router.json" --size 300x200 --dump
# There and back within one frame: nothing is built again.
check_stdin router-undone 0 'view: route "dashboard" 0
RouterView view 0,0,300,200 path="dashboard" history=["dashboard","devices"] index=0
  Box dash 0,0,40,10' $'0 navigate app "devices"\n0 back' \
  -- "$tool" widget replay --tree "$dir/router.json" --size 300x200 --dump

# A click selects through the signal; the close box reports the index and
# selects nothing; a disabled tab takes nothing. 8 a label character.
tree tabs '{"widget":"TabBar","name":"bar","signals":{"page":1},"children":[
  {"widget":"Tab","name":"a","new":["Recent",0,{"signal":"page"}],"calls":[["badge","12"]]},
  {"widget":"Tab","name":"b","new":["Unread",1,{"signal":"page"}],"calls":[["closable",true],["on_close"]]},
  {"widget":"Tab","name":"c","new":["Faults",2,{"signal":"page"}],"calls":[["disabled",true]]}]}'
check_stdin tab-click 0 'TabBar bar 0,0,300,44
  Tab a 0,0,116,44 selected
  Tab b 116,0,104,44
  Tab c 220,0,80,44 disabled
signal page 0' $'0 move 50 20\n10 press left\n20 release left\n30 move 230 20\n40 press left' \
  -- "$tool" widget replay --tree "$dir/tabs.json" --size 600x100 --dump
check_stdin tab-close 0 'b: on_close 1
TabBar bar 0,0,300,44
  Tab a 0,0,116,44
  Tab b 116,0,104,44 selected hovered close_hovered
  Tab c 220,0,80,44 disabled
signal page 1' $'0 move 200 20\n10 press left' \
  -- "$tool" widget replay --tree "$dir/tabs.json" --size 600x100 --dump
check_stdin tab-signal 0 'TabBar bar 0,0,300,44
  Tab a 0,0,116,44
  Tab b 116,0,104,44
  Tab c 220,0,80,44 selected disabled
signal page 2' '5 signal page 2' -- "$tool" widget replay --tree "$dir/tabs.json" --size 600x100 --dump
printf '%s' 'TabBar { --tab-fillequal: " Equal " }' >"$dir/equal.zss"
check_stdin tab-equal 0 'TabBar bar 0,0,600,44 equal
  Tab a 0,0,200,44
  Tab b 200,0,200,44 selected
  Tab c 400,0,200,44 disabled
signal page 1' '' -- "$tool" widget replay --tree "$dir/tabs.json" --sheet "$dir/equal.zss" --size 600x100 --dump
# The bar is a Tab stop of role 15, the tabs buttons.
check tab-a11y 0 'Slider bar - - (0.0, 0.0, 300.0, 44.0)
  Button a "Recent" - (0.0, 0.0, 116.0, 44.0)
  Button b "Unread" selected (116.0, 0.0, 104.0, 44.0)
  Button c "Faults" disabled (220.0, 0.0, 80.0, 44.0)' -- "$tool" a11y tree --tree "$dir/tabs.json"
check tab-focus 0 'bar
a
b' -- "$tool" focus order --tree "$dir/tabs.json"

# Every item but the last reports its index; 9.5 a character at 14.
tree crumb '{"widget":"Breadcrumb","name":"trail","calls":[["item","Dashboard"],["item","Devices"],["on_click"]]}'
check_stdin crumb-click 0 'trail: on_click 0
Breadcrumb trail 0,0,197.5,24.1 hovered=1' $'0 move 10 10\n10 press left\n20 move 130 10\n30 press left' \
  -- "$tool" widget replay --tree "$dir/crumb.json" --size 600x100 --dump

# Leading content, title, spacer, actions; header, entries, footer.
tree bar '{"widget":"TopAppBar","name":"bar","calls":[["title","Устройства"],["leading",{"type":"box","name":"crumbs","size":[100,20]}],
  ["action",{"widget":"Probe","name":"search","calls":[["on_click"]]}],["height","10%"]]}'
check_stdin top-app-bar 0 'search: on_click
TopAppBar bar 0,0,1280,80
  Box crumbs 0,30,100,20
  Text - 108,29.6,104,20.8
  DecoratedBox - 220,40,1032,0
  Probe search 1260,30,20,20' $'0 move 1265 35\n10 press left\n20 release left' \
  -- "$tool" widget replay --tree "$dir/bar.json" --size 1280x800 --dump
tree side '{"widget":"Sidebar","name":"side","calls":[["header",{"type":"box","name":"logo","size":[40,40]}],
  ["footer",{"type":"box","name":"gear","size":[40,40]}]],"children":[{"type":"box","name":"entry","size":[40,30]}]}'
check sidebar 0 'Sidebar side 0,0,240,800
  Box logo 0,0,40,40
  Box entry 0,40,40,30
  Box gear 0,70,40,40' -- sh -c "'$tool' widget replay --tree '$dir/side.json' --size 1280x800 --dump </dev/null"

# The first variant class wins; a disabled step takes no click.
tree steps '{"widget":"Stepper","name":"poll","classes":["poll","status","pill"],
  "calls":[["step","Connect","port"],["step","Read"],["step_info",{"label":"Save","status_text":"ok"}],
           ["current",1],["disabled_steps",2],["on_step_click"]]}'
check_stdin stepper-click 0 'poll: on_step_click 0
Stepper poll 0,0,150.6,77.100006 variant=status steps=done,active,disabled hovered=2' \
  $'0 move 10 10\n10 press left\n20 move 140 10\n30 press left' \
  -- "$tool" widget replay --tree "$dir/steps.json" --size 600x100 --dump

bad() {  # bad NAME REASON JSON
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' widget replay --tree '$dir/bad.json' 2>&1 >/dev/null </dev/null"
}
bad router-arg 'RouterView: expected {"router": NAME, "initial": PATH, "names": [...]}, got "app"' \
  '{"widget":"RouterView","new":["app"]}'
bad router-field 'RouterView: unknown router field initial_path' \
  '{"widget":"RouterView","new":[{"router":"r","initial_path":"a"}]}'
bad route-node 'unknown widget Page2' \
  '{"widget":"RouterView","new":[{"router":"r"}],"calls":[["route","a",{"widget":"Page2"}]]}'
bad tab-index 'Tab: an index must be a whole number, not negative' '{"widget":"Tab","new":["a",-1,{"signal":"s"}]}'
bad step-field 'Stepper: step_info: unknown step field note' \
  '{"widget":"Stepper","calls":[["step_info",{"label":"a","note":"b"}]]}'
check unknown-router 1 'error: unknown router other' -- sh -c \
  "printf '0 navigate other \"a\"' | '$tool' widget replay --tree '$dir/router.json' 2>&1 >/dev/null"

finish

#!/usr/bin/env bash
# lumbra2-inspect input replay and window flags: platform events through the
# main window's handling, and the window-state flags line.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

cat > "$dir/tree.json" <<'JSON'
{"type":"box","name":"root","children":[
  {"type":"button","name":"ok","size":[80,30],"handles":["KeyDown"],
   "request":{"KeyDown":"minimize","MouseDown":"drag"}},
  {"type":"input","name":"a","size":[80,30]},
  {"type":"input","name":"b","size":[80,30]}]}
JSON

check_stdin wheel-lines 0 'root: MouseWheel { delta: 40.0, delta_x: 0.0, position: (0.0, 0.0) }' \
  '0 wheel 1 lines' -- "$tool" input replay
check_stdin wheel-pixels-scaled 0 'root: MouseMove((5.0, 10.0))
root: MouseWheel { delta: 3.0, delta_x: -2.0, position: (5.0, 10.0) }' \
  $'0 move 10 20\n1 wheel 3 -2 pixels' -- "$tool" input replay --scale 2
check_stdin side-button-text-back 0 'root: MouseMove((10.0, 10.0))
root: MouseDown { button: Back, position: (10.0, 10.0) }
root: CharInput('\''a'\'')
root: KeyDown(A)
root: BackPressed
exit' $'0 move 10 10\n0 press x1\n5 key KeyA down text "a"\n10 back\n20 user exit' -- "$tool" input replay --size 200x100
check_stdin dead-key 0 'root: KeyDown(Unknown(47))
root: CharInput('\''é'\'')
root: KeyDown(E)' $'0 key BracketLeft down\n1 key KeyE down text "\\u00e9"' -- "$tool" input replay
check_stdin double-click-right 0 'root: MouseDown { button: Left, position: (0.0, 0.0) }
root: DoubleClick { button: Right, position: (0.0, 0.0) }
root: MouseDown { button: Left, position: (0.0, 0.0) }' $'0 press left\n200 press right\n450 press left' -- "$tool" input replay
check_stdin requests-tab-visibility 0 'b: KeyDown(Enter)
a: KeyDown(Enter)
ok: KeyDown(Enter)
window: set_minimized(true)
root: MouseMove((10.0, 10.0))
ok: MouseMove((10.0, 10.0))
ok: MouseDown { button: Left, position: (10.0, 10.0) }
root: MouseDown { button: Left, position: (10.0, 10.0) }
window: drag_window()
ok: FocusGained
ok: FocusLost
a: FocusGained
window: set_visible(false)
window: set_visible(true)
window: focus()
exit' $'0 key Enter down\n5 move 10 10\n6 press left\n10 key Tab down\n11 key Tab down\n20 user toggle\n21 user toggle\n30 resize 0 0\n40 close' \
  -- "$tool" input replay --tree "$dir/tree.json" --size 200x100
# Text input asked for on focus and off when focus leaves the inputs comes
# back from the window as ImeEnabled and ImeDisabled; moving from one input
# to the other keeps it on.
cat > "$dir/inputs.json" <<'JSON'
{"type":"box","name":"root","children":[
  {"type":"input","name":"a","size":[80,30],"text_input":true,"handles":["ImeEnabled"]},
  {"type":"input","name":"b","size":[80,30],"text_input":true,"handles":["ImeDisabled"]}]}
JSON
check_stdin ime-on-and-off 0 'a: FocusGained
window: set_ime_allowed(true)
a: ImeEnabled
a: FocusLost
b: FocusGained
root: MouseMove((150.0, 90.0))
b: FocusLost
root: MouseDown { button: Left, position: (150.0, 90.0) }
window: set_ime_allowed(false)
b: ImeDisabled' $'0 key Tab down\n5 key Tab down\n10 move 150 90\n11 press left' \
  -- "$tool" input replay --tree "$dir/inputs.json" --size 200x100
check_stdin ctrl-alt-c-panel-closed 0 'root: KeyDown(C)' $'0 mods ctrl alt\n1 key KeyC down' -- "$tool" input replay
check_stdin unknown-event 1 '' '0 jump' -- "$tool" input replay
check_stdin bad-escape 1 '' '0 text "\q"' -- "$tool" input replay
check usage 2 '' -- "$tool" input replay --size 12

check_stdin flags-unlogged 0 'restyled' 'maximized=true fullscreen=false focused=true' -- env -u LUMBRA_WINDOW_FLAGS_LOG "$tool" window flags
check_stdin flags-logged 0 '[lumbra2] window_flags: maximized=false fullscreen=true focused=false (bits=0b00000010)
restyled
[lumbra2] window_flags: maximized=true fullscreen=false focused=true (bits=0b00000101)
restyled' $'maximized=false fullscreen=true focused=false\nmaximized=false fullscreen=true focused=false\nmaximized=true fullscreen=false focused=true' \
  -- env LUMBRA_WINDOW_FLAGS_LOG=1 "$tool" window flags
check_stdin flags-malformed 1 '' 'maximized=yes fullscreen=false focused=true' -- "$tool" window flags

# In a secondary window F11 is an ordinary key: the tree gets it, the window
# stays as it is.
check_stdin secondary-keys 0 'root: MouseMove((10.0, 10.0))
root: MouseDown { button: Left, position: (10.0, 10.0) }
root: KeyDown(F11)
exit' $'0 move 10 10\n1 press left\n2 key F11 down\n3 user exit' -- "$tool" input replay --secondary --size 200x100

finish

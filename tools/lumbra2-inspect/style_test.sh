#!/usr/bin/env bash
# lumbra2-inspect style cascade|getters: the cascade over a path of
# elements and the computed-style getters, with the exact printed forms.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin cascade-inherit-and-state 0 'rule 1 (0,2,0) focus .t:focus
base color Color(255,0,0,255)
hover absent
active absent
focus present
focus color Color(0,0,255,255)
selected absent
checked absent
stats visited=2 restyled=2 rule_tests=4' 'Column{color:red} .t:focus{color:blue}' -- "$tool" style cascade Column Text.t

# Unknown pseudo-classes style the base of the main window; a state rule
# loses to nothing; the root's background is the clear colour; inline
# styles are in the base but not in the hover style.
check_stdin cascade-main-window 0 'rule 0 (0,1,1) base Button:disabled
rule 1 (0,1,1) skipped Button:window-maximized
rule 2 (0,1,1) hover Button:hover
base opacity Number(0.5)
base width Length(4,px)
hover present
hover color Color(0,0,255,255)
hover width -
active absent
focus absent
selected absent
checked absent
clear 1,1,1,1
stats visited=3 restyled=3 rule_tests=9' 'Button:disabled{opacity:0.5} Button:window-maximized{color:red} Button:hover{color:blue}' \
  -- "$tool" style cascade 'Root{background:white}' 'Text,Button{width:4px}'

check_stdin cascade-secondary-window 0 'rule 0 (0,1,1) skipped Button:disabled
rule 1 (0,1,1) base Button:window-focused
rule 2 (0,1,1) skipped Button:hover
base color Color(255,0,0,255)
hover absent
active absent
focus absent
selected absent
checked absent
stats visited=2 restyled=2 rule_tests=6' 'Button:disabled{opacity:0.5} Button:window-focused{color:red} Button:hover{color:blue}' \
  -- "$tool" style cascade --secondary --window focused Root Button

# Only the changed element is restyled, and it keeps what its ancestors
# hand down.
check_stdin cascade-change 0 'rule 2 (0,1,0) base .u
base color Color(255,0,0,255)
base font-size Length(20,px)
base opacity Number(0)
hover absent
active absent
focus absent
selected absent
checked absent
stats visited=1 restyled=1 rule_tests=4' 'Column{color:red;font-size:20px} .t{opacity:1} .u{opacity:0} .sel Cell{background:blue}' \
  -- "$tool" style cascade --change 3=Text.u Column Row Text.t

check_stdin cascade-warning 1 'warning 1 UnexpectedToken("Expected '"'{'"', got None", 1)
rule 0 (0,0,0) base *
base color Color(255,0,0,255)
hover absent
active absent
focus absent
selected absent
checked absent
stats visited=1 restyled=1 rule_tests=1' '* {color: red} @@' -- "$tool" style cascade X
check_stdin cascade-bad-element 1 '' '' -- "$tool" style cascade 'A..b'
check_stdin cascade-sibling-of-root 1 '' '' -- "$tool" style cascade 'A,B'
check_stdin cascade-bad-change 1 '' '' -- "$tool" style cascade --change 2=X A
check_stdin cascade-no-path 2 '' '' -- "$tool" style cascade

check_stdin getters-all 0 'color Color(255,0,0,255)
border_color none
accent_color none
background_color none
background_gradient Gradient(Linear, 180, [(1,0,0,1)@-, (0,0,1,1)@-])
width Percent(50)
height none
min_width Px(120)
max_width none
min_height none
max_height none
font_size 16
flex_grow 0
opacity 1
padding 8
margin 0,4,0,0
has_margin true
border_radius_dimensions Px(8),Px(0),Percent(50),Px(0)
font_family "Roboto"
font_weight 700
text_align TextAlign(Left,Bottom)
text_decoration LineThrough
cursor Pointer
overflow Hidden
box_shadow 2 2 4 0 outset 0,0,0,0.5019608
animation_name "spin"
animation_duration_ms 2000
animation_delay_ms 0
transition_property "all"
transition_duration_ms 200
transition_easing "ease"' \
  "X{font-family:\"'Roboto'\"; font-weight:bold; text-vertical-align:bottom; cursor:pointer; overflow:hidden;
  box-shadow: 2px 2px 4px #00000080; border-top-left-radius: 8px; border-bottom-right-radius: 50%; width: 50%;
  height: 2em; min-width: 120; background: linear-gradient(red, blue); animation-name: spin; animation-duration: 2s;
  animation-delay: -0.5s; transition: all 200ms ease; transition-duration: fast; flex-grow: -1; opacity: 1.5;
  padding-top: 8px; padding-left: 4px; margin-top: 4px; text-decoration: line-through}
Col{color:red}" -- "$tool" style getters Col X

check_stdin getters-margin-auto 0 'margin 0,0,0,0
has_margin true' '.m{margin-left:auto}' -- bash -c '"$0" style getters .m | grep margin' "$tool"

check_stdin transitions-default 0 'spec all 0.2 CubicBezier(0.25,0.1,0.25,1) 0' '.t{transition: all 200ms}' \
  -- "$tool" style transitions .t
check_stdin transitions-none 0 'no specs' '' -- "$tool" style transitions X

finish

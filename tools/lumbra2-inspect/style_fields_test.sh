#!/usr/bin/env bash
# lumbra2-inspect style fields|animate: the typed style record of the last
# element of a path, and its transitions and transform over time.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin fields-icon-opacity 0 'color 1,1,1,1
icon_opacity 0.5
icon_color normal 1,1,1,0.5
icon_color hovered 1,1,1,0.5
icon_color selected 1,1,1,0.5
icon_color disabled 1,1,1,0.19
scrollbar width=8 thumb=1,1,1,0.4 hover=1,1,1,0.7 track=1,1,1,0 radius=4 fade=1.5 policy=Auto
radius_resolved 0 0 0 0' 'Box{color:white; icon-opacity:0.5}' -- "$tool" style fields Box

# --then applies without reset: keep fields stay, line height and paddings
# follow it; an unsupported name warns once for the run, custom properties
# and known names never; inherited colour reaches the last element.
check_stdin fields-then-keep-assign-warn 1 'color 1,0,0,1
accent_color 0,0,1,1
border_widths 2,0,0,0
border_radius Percent(50),Px(0),Px(0),Px(0)
font_size 12
icon_color 1,1,1,1
gutter_color 1,0,0,1
scrollbar_width 12
scrollbar_color 0,0,0,0.49803922
warning [ZSS] Свойство '"'"'zork'"'"' не поддерживается и будет проигнорировано
icon_color normal 1,1,1,1
icon_color hovered 1,1,1,1
icon_color selected 0,0,1,1
icon_color disabled 1,1,1,0.38
scrollbar width=12 thumb=0,0,0,0.49803922 hover=0,0,0,0.8466667 track=0,1,0,0 radius=6 fade=1.5 policy=Auto
radius_resolved 20 0 0 0' \
  'Column{color: red} Box{border-left-width: 2px; padding-left: 4px; font-size: 12px; line-height: 1.5; icon-color: white; accent-color: blue; scrollbar-width: 12; scrollbar-color: rgba(0,0,0,0.5); border-top-left-radius: 50%; gutter-color: red; --x: 1; zork: 1}' \
  -- "$tool" style fields --then 'line-height: 150%; zork: 2' --fallback 0,0,1,1 --content 0,1,0,1 --reference 40 Column Box.a

check_stdin fields-forms 0 'background_gradient Gradient(Linear, 180, [(1,0,0,1)@-, (0,0,1,1)@-])
font_weight 700
font_family "Mono"
line_height Px(20)
text_align TextAlign(Center,Center)
text_shadow 1 2 0 0,0,0,0.5
cursor Pointer
glow 0 0 4 0 outset 1,0,0,1 | 0 0 8 0 outset 0,0,1,1
filter Blur(2) | Sepia(1)
mix_blend_mode ColorDodge
transform_origin Fraction(0) Fraction(1)
scrollbar_policy Never
icon_color normal 0,0,0,0
icon_color hovered 0,0,0,0
icon_color selected 0,0,0,0
icon_color disabled 0,0,0,0
scrollbar width=8 thumb=1,1,1,0.4 hover=1,1,1,0.7 track=1,1,1,0 radius=4 fade=1.5 policy=Never
radius_resolved 0 0 0 0' \
  'Box{background: linear-gradient(red, blue); font-family: "Mono"; font-weight: bold; line-height: 20px; text-align: center; text-shadow: 1 2; cursor: pointer; glow: 0 0 4px #ff0000, 0 0 8px #0000ff; filter: blur(2px) sepia(1); mix-blend-mode: color-dodge; transform-origin: left bottom; scrollbar-policy: hidden}' \
  -- "$tool" style fields Box

check_stdin animate-scale-about-origin 0 '0 target=base bg=0,0,0,0 fg=0,0,0,0 border=0,0,0,0 transform=2,0,0,2,0,0 point=20,20' \
  'Box{scale:2; transform-origin:0px 0px}' -- "$tool" style animate --rect 0,0,50,50 --map 10,10 --at 0 Box

check_stdin animate-rotate-about-centre 0 '0 target=base bg=0,0,0,0 fg=0,0,0,0 border=0,0,0,0 transform=0,1,-1,0,80,-25 point=80,-25' \
  'Box{rotate: 90; translate-x: 5}' -- "$tool" style animate --rect 0,0,100,50 --map 0,0 --at 0 Box

# Hover, press, release while hovered, leave: the target map by priority,
# each transition starting from the colour shown.
check_stdin animate-states 0 '0.75 target=hover bg=0.75,0,0.25,1 fg=1,1,1,1 border=0,0,0,0 transform=none
1 target=active bg=0.5,0,0.5,1 fg=1,1,1,1 border=0,0,0,0 transform=none
1.25 target=hover bg=0.375,0.25,0.375,1 fg=1,1,1,1 border=0,0,0,0 transform=none
1.5 target=base bg=0.28125,0.1875,0.53125,1 fg=1,1,1,1 border=0,0,0,0 transform=none
3 target=base bg=1,0,0,1 fg=1,1,1,1 border=0,0,0,0 transform=none' \
  'Box{background-color: red; color: white; transition: all 1s linear} Box:hover{background-color: blue} Box:active{background-color: #00ff00}' \
  -- "$tool" style animate --events hover@0.5,press@1,release@1.25,leave@1.5 --at 0.75,1,1.25,1.5,3 Box

# A restyle to a sheet without transitions shows its values at once; its
# keyframe animation then turns the element.
sheet2="$(mktemp)"
trap 'rm -f "$sheet2"' EXIT
printf '@keyframes spin { from { rotate: 0 } to { rotate: 360 } } Box{animation: spin 1s linear infinite}' >"$sheet2"
check_stdin animate-restyle-keyframes 0 '0 target=base bg=0,0,0,0 fg=0,0,0,0 border=0,0,0,0 transform=0,1,-1,0,75,-25 point=75,-25
1 target=base bg=0,0,0,0 fg=0,0,0,0 border=0,0,0,0 transform=none point=0,0
1.25 target=base bg=0,0,0,0 fg=0,0,0,0 border=0,0,0,0 transform=0,1,-1,0,75,-25 point=75,-25' \
  'Box{rotate: 90; transition: rotate 1s linear}' \
  -- "$tool" style animate --sheet2 "$sheet2" --events restyle@1 --rect 0,0,100,50 --map 0,0 --at 0,1,1.25 Box

check_stdin fields-bad-colour 1 '' '' -- "$tool" style fields --content 1,2 Box
check_stdin animate-bad-event 1 '' '' -- "$tool" style animate --events jump@1 --at 0 Box
check_stdin animate-without-times 2 '' '' -- "$tool" style animate Box
check_stdin fields-without-path 2 '' '' -- "$tool" style fields

finish

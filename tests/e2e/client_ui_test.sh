#!/usr/bin/env bash
# The client itself under Xvfb and openbox, started as run.sh starts it
# (empty settings, so the bundled fake server), driven with xdotool and read
# back through its accessibility mirror (LUMBRA_A11Y_DUMP): log in, the
# frame with its colours, a light theme from the header's menu, log out.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need import convert
e2e_start 1280x1024
client_env
settings="$work/demo-config/dravik-quorin/config.json"
client_launch

has_label() { visible | grep -qF "\"$1\""; }
lacks_label() { [ -s "$dump" ] && ! has_label "$1"; }
# centre LABEL|ROLE: "X Y" of the first visible node with that label (or,
# for a role, of that role), from its bounds.
centre() {
  visible | awk -v want="$1" '
    index($0, "\"" want "\"") || $1 == want {
      n = split($0, f, /[(), ]+/)
      printf "%d %d\n", f[n-4] + f[n-2] / 2, f[n-3] + f[n-1] / 2; exit }'
}
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# near X Y R,G,B: the colour there within 2 on each channel.
near() {
  local got r g b R G B
  got="$(screen_pixel "$1" "$2")" || return 1
  IFS=, read -r r g b <<<"$got"
  IFS=, read -r R G B <<<"$3"
  local d
  for d in $((r - R)) $((g - G)) $((b - B)); do [ "${d#-}" -le 2 ] || return 1; done
}
colour_near() { near "$@" && echo near || screen_pixel "$1" "$2"; }

if ! wait_for 40 has_label "Войти" || ! wait_for 10 xdotool search --name '^Dravik Quorin$'; then
  echo "FAIL the login page did not come up: $(tail -c 800 "$work/client.out")"
  exit 1
fi
window="$(xdotool search --name '^Dravik Quorin$' | head -n1)"
xdotool windowactivate --sync "$window" >/dev/null 2>&1

check login-button 0 1 -- sh -c "grep -c '^ *Button - \"Войти\"' '$dump'"
check two-fields 0 2 -- sh -c "grep -c '^ *TextInput ' '$dump'"
wait_for 10 near 10 10 49,51,56
check login-background 0 near -- colour_near 10 10 49,51,56

# Log in as the demo administrator.
read -r x y <<<"$(visible | grep ' TextInput ' | sed -n 1p | awk '{n = split($0, f, /[(), ]+/); printf "%d %d", f[n-4] + f[n-2] / 2, f[n-3] + f[n-1] / 2}')"
click_at "$x" "$y"
xdotool type --delay 20 admin
read -r x y <<<"$(visible | grep ' TextInput ' | sed -n 2p | awk '{n = split($0, f, /[(), ]+/); printf "%d %d", f[n-4] + f[n-2] / 2, f[n-3] + f[n-1] / 2}')"
click_at "$x" "$y"
xdotool type --delay 20 admin123
xdotool key Return
wait_for 20 lacks_label "Войти"
wait_for 20 has_label "Онлайн"
for label in Dashboard admin Онлайн "Версия 0.1.2"; do
  check "frame-shows-$label" 0 yes -- sh -c "grep -qF '\"$label\"' '$dump' && echo yes"
done
check login-gone 1 "" -- sh -c "grep -F '\"Войти\"' '$dump'"

# The dark look: the rail and the header beside the search field.
read -r sx sy <<<"$(visible | grep ' TextInput ' | awk '{n = split($0, f, /[(), ]+/); printf "%d %d", f[n-4], f[n-3] + f[n-1] / 2; exit}')"
wait_for 10 near 4 400 30,31,34
check dark-rail 0 near -- colour_near 4 400 30,31,34
check dark-header 0 near -- colour_near $((sx - 40)) "$sy" 43,45,49

# The frame fills the window: the status bar lies along its bottom (36 high,
# its version text inside), the content area above it shows the theme's
# background down to the bar and at its centre.
eval "$(xdotool getwindowgeometry --shell "$window")"
# in_bar Y: whether the window's row Y lies in the status bar.
in_bar() { [ "$1" -ge $((HEIGHT - 36)) ] && [ "$1" -lt "$HEIGHT" ] && echo yes; }
frame_fills() {  # frame_fills NAME BG BAR: the colours R,G,B
  read -r _ vy <<<"$(centre "Версия 0.1.2")"
  check "$1-version-in-bar" 0 yes -- in_bar "${vy:-0}"
  check "$1-status-bar" 0 near -- colour_near 100 $((HEIGHT - 18)) "$3"
  check "$1-above-bar" 0 near -- colour_near 100 $((HEIGHT - 40)) "$2"
  check "$1-content-centre" 0 near -- colour_near $(((72 + WIDTH) / 2)) $(((50 + HEIGHT - 36) / 2)) "$2"
}
frame_fills dark 49,51,56 43,45,49

# The theme menu: step left from the header's right end until it opens.
x=$((WIDTH - 4))
while [ "$x" -gt $((WIDTH - 400)) ] && ! has_label "Тёмные"; do
  click_at "$x" 28
  wait_for 1 has_label "Тёмные"
  x=$((x - 8))
done
check theme-menu-open 0 yes -- sh -c "grep -qF '\"Тёмные\"' '$dump' && echo yes"
read -r x y <<<"$(centre "Dravik Light")"
click_at "$x" "$y"
wait_for 10 near 4 400 235,237,240
check light-rail 0 near -- colour_near 4 400 235,237,240
check light-header 0 near -- colour_near $((sx - 40)) "$sy" 255,255,255
frame_fills light 245,246,250 255,255,255
check stored-theme 0 '  "theme": "custom",' -- grep '^  "theme": ' "$settings"
check stored-theme-id 0 '  "active_theme_id": "dravik-light",' -- grep '^  "active_theme_id": ' "$settings"

# The account menu: its third entry is "logout".
read -r x y <<<"$(centre admin)"
click_at "$x" "$y"
xdotool key Down Down Down Return
wait_for 20 has_label "Войти"
check logged-out 0 yes -- sh -c "grep -qF '\"Войти\"' '$dump' && echo yes"

# SIGTERM ends the launcher, which ends the client and the fake server.
kill -TERM "$launcher"
wait "$launcher"
check launcher-status 0 143 -- echo "$?"
check nothing-left 1 "" -- pgrep -f "$work/bin/"
finish

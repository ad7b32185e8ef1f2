#!/usr/bin/env bash
# app run with a single-instance id and a secondary window under Xvfb and
# openbox: a second start only activates the first, and closing the
# secondary window removes it while the main window stays.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
e2e_start

# The lock and socket live in a private runtime directory.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
echo '{"type":"box","name":"side"}' >"$work/side.json"
app_start "lumbra e2e main" --single-instance e2e-app --secondary "$work/side.json"

check second-start 0 'exit' -- timeout 20 "$tool" app run --title "lumbra e2e second" --single-instance e2e-app
check no-second-window 1 '' -- xdotool search --name '^lumbra e2e second$'
wait_for 10 grep -qx 'user: Activate' "$work/app.out"
check activated 0 'user: Activate' -- grep -x 'user: Activate' "$work/app.out"

# The secondary window may map after the main one.
wait_for 10 xdotool search --name '^secondary$'
side="$(xdotool search --name '^secondary$' | head -n1)"
check secondary-open 0 'secondary' -- xdotool getwindowname "$side"
# The window manager's close (WM_DELETE_WINDOW), as the title bar's button
# sends it; only once the secondary window has the focus, or the main one
# would get it.
side_active() {
  xdotool windowactivate --sync "$side" >/dev/null 2>&1
  [ "$(xdotool getactivewindow)" = "$side" ]
}
wait_for 10 side_active
xdotool key --clearmodifiers alt+F4
wait_for 10 sh -c "! xdotool search --name '^secondary\$' >/dev/null"
check secondary-gone 1 '' -- xdotool search --name '^secondary$'
check main-stays 0 'lumbra e2e main' -- xdotool getwindowname "$window"

finish

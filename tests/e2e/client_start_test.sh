#!/usr/bin/env bash
# The client as a user starts it, under Xvfb and openbox on a 1280x1024
# screen with a private session bus and runtime folder: the launch script
# with no settings brings up the demo server and a maximized window, a
# second client only wakes the first, SIGTERM ends the script and its
# server; full screen covers the screen; closing the window ends the
# program, or with a tray icon only hides the window until the next start.
tool="$1"     # lumbra2-inspect, which plays the tray's host
bin_dir="$(cd "$2" && pwd)"  # the client and its helpers
. "$(dirname "$0")/e2elib.sh"
need xprop dbus-daemon pgrep
e2e_start 1280x1024
# As in the other client tests: the real X session leaves unloaded-library
# blocks that the leak report cannot name; leaks stay checked by the unit
# tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The client in a folder of the test's own: the launch script writes its
# demo settings beside that folder.
mkdir -p "$work/bin" "$work/run"
chmod 700 "$work/run"
for p in dravik-quorin quorin-fake-server dravik-quorin-inspect; do
  [ -x "$bin_dir/$p" ] || { echo "FAIL $bin_dir/$p is not built"; exit 1; }
  ln -s "$bin_dir/$p" "$work/bin/$p"
done
export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
launch="$(cd "$(dirname "$0")/../../scripts" && pwd)/launch-client.sh"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
e2e_pids+=($!)
wait_for 10 test -s "$work/bus" || { echo "FAIL no session bus"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"

shown() { xdotool search --onlyvisible --name '^Dravik Quorin$' 2>/dev/null; }
has_window() { [ -n "$(shown)" ]; }
no_window() { [ -z "$(shown)" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }
state_has() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }
geometry() { xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | paste -sd' '; }
# ended PID: "exit STATUS" once the child has ended (within 30 s) in $ended.
ended() {
  if wait_for 30 gone "$1"; then
    wait "$1"
    ended="exit $?"
  else
    ended="still running"
  fi
}
# settings NAME JSON: a settings folder holding that file.
settings() {
  mkdir -p "$work/$1/dravik-quorin"
  printf '%s' "$2" >"$work/$1/dravik-quorin/config.json"
  echo "$work/$1"
}
# client CONFIG: the client in that settings folder; its pid goes to $pid
# and, once it shows, its window to $window.
client() {
  XDG_CONFIG_HOME="$1" "$work/bin/dravik-quorin" >>"$work/client.out" 2>&1 &
  pid=$!
  e2e_pids+=($pid)
  if ! wait_for 30 has_window; then
    echo "FAIL the client showed no window: $(tail -c 500 "$work/client.out")"
    exit 1
  fi
  window="$(shown | head -n1)"
}
close_window() { xdotool windowactivate --sync "$1" && xdotool key --clearmodifiers alt+F4; }

# --- the launch script with no settings ------------------------------------
"$launch" "$work/bin" >"$work/launch.out" 2>"$work/launch.err" &
launch_pid=$!
e2e_pids+=($launch_pid)
# The script's three lines, then the client's own log on the same output.
wait_for 30 grep -q '^Demo settings:' "$work/launch.out"
check launch-lines 0 "No reachable server in the settings: starting the demo server at http://127.0.0.1:PORT
Log in as admin / admin123 (all permissions) or operator / operator123.
Demo settings: $work/demo-config/dravik-quorin/config.json" -- sh -c "head -n 3 '$work/launch.out' | sed -E 's/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/'"
check user-settings-untouched 1 "" -- test -e "$work/config"
wait_for 30 has_window || { echo "FAIL no client window: $(tail -c 500 "$work/launch.err")"; exit 1; }
window="$(shown | head -n1)"
wait_for 10 state_has "$window" _NET_WM_STATE_MAXIMIZED_HORZ
check maximized 0 "" -- sh -c "xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_VERT && xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ || echo not"
client_pid="$(pgrep -P "$launch_pid" -x dravik-quorin)"
fake_pid="$(pgrep -P "$launch_pid" -f quorin-fake-server | head -n1)"

check second-client 0 "exit 0" -- sh -c "timeout 30 '$work/bin/dravik-quorin' >/dev/null 2>&1; echo exit \$?"
check one-window 0 1 -- sh -c "xdotool search --name '^Dravik Quorin\$' | wc -l"

kill -TERM "$client_pid"
ended "$launch_pid"
check script-ends 0 "exit 143" -- echo "$ended"
wait_for 20 gone "$fake_pid"
check server-ends 0 "gone" -- sh -c "[ -n '$fake_pid' ] && ! kill -0 '$fake_pid' 2>/dev/null && echo gone"

# --- full screen -------------------------------------------------------------
client "$(settings full '{"fullscreen":true}')"
wait_for 10 sh -c "[ \"\$(xdotool getwindowgeometry --shell $window | grep -E '^(WIDTH|HEIGHT)=' | paste -sd' ')\" = 'WIDTH=1280 HEIGHT=1024' ]"
check fullscreen 0 "X=0 Y=0 WIDTH=1280 HEIGHT=1024" -- geometry "$window"
kill -TERM "$pid"
wait_for 30 gone "$pid"

# --- closing without the tray: the program ends --------------------------------
client "$(settings no-tray '{"minimize_to_tray":false}')"
close_window "$window"
ended "$pid"
check close-exits 0 "exit 0" -- echo "$ended"

# --- closing with a tray icon: hidden, and the next start shows it --------------
"$tool" tray host >"$work/host.out" 2>&1 &
e2e_pids+=($!)
wait_for 10 grep -qx ready "$work/host.out" || { echo "FAIL no tray host: $(cat "$work/host.out")"; exit 1; }
client "$(settings tray '{}')"
wait_for 20 grep -q '^registered ' "$work/host.out" || echo "FAIL the tray icon did not register"
close_window "$window"
wait_for 20 no_window
check close-hides 0 "running" -- sh -c "kill -0 $pid && echo running"
check second-start 0 "exit 0" -- sh -c "timeout 30 '$work/bin/dravik-quorin' >/dev/null 2>&1; echo exit \$?"
wait_for 20 has_window
check shown-again 0 1 -- sh -c "xdotool search --onlyvisible --name '^Dravik Quorin\$' | wc -l"
kill -TERM "$pid"
wait_for 30 gone "$pid"

finish

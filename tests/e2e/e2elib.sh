# Sourced by each end-to-end test: a private X server with a window manager,
# `app run` started with its output in a file, bounded waits, and everything
# stopped when the test exits. Missing X tools skip the test (exit 77).
# Usage in a test: tool="$1"; . "$(dirname "$0")/e2elib.sh"; e2e_start; app_start ...
. "$(dirname "$0")/../../tools/lumbra2-inspect/testlib.sh"

E2E_SKIP=77
work="$(mktemp -d)"
e2e_pids=()

e2e_stop() {
  local pid
  for pid in "${e2e_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${e2e_pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap e2e_stop EXIT

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, polled every 50 ms.
wait_for() {
  local tries=$(($1 * 20)) i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# need COMMAND...: skips the test when one is missing.
need() {
  local c
  for c in "$@"; do
    if ! command -v "$c" >/dev/null; then
      echo "skip: $c is not installed"
      exit "$E2E_SKIP"
    fi
  done
}

# e2e_start [WxH]: Xvfb (1024x768 unless given) on a free display it picks
# itself, then openbox managing it.
e2e_start() {
  need Xvfb openbox xdotool timeout
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
  e2e_pids+=($!)
  if ! wait_for 10 test -s "$work/display"; then
    echo "skip: Xvfb did not start: $(head -c 300 "$work/xvfb.err")"
    exit "$E2E_SKIP"
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  # A loaded machine (the whole suite runs in parallel) can take long to
  # bring the window manager up, or lose its first start: start it again
  # when it has exited, and give each start its own bound.
  local attempt wm
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    wm=$!
    e2e_pids+=($wm)
    local i
    for ((i = 0; i < 600; i++)); do
      xdotool search --class openbox >/dev/null 2>&1 && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.05
    done
    kill "$wm" 2>/dev/null
  done
  echo "FAIL openbox did not start: $(tail -c 500 "$work/openbox.log")"
  exit 1
}

# app_start TITLE ARGS...: `app run --title TITLE ARGS...` (ended after 60 s
# at the latest); waits for `ready` and the window, whose id goes to $window.
app_start() {
  local title="$1"
  shift
  timeout 60 "$tool" app run --title "$title" "$@" >"$work/app.out" 2>"$work/app.err" &
  app_pid=$!
  e2e_pids+=($app_pid)
  if ! wait_for 20 grep -qx ready "$work/app.out" || ! wait_for 10 xdotool search --name "^$title\$"; then
    echo "FAIL app did not come up: $(head -c 500 "$work/app.err")"
    exit 1
  fi
  window="$(xdotool search --name "^$title\$" | head -n1)"
}

# screen_pixel X Y: the colour at the window's point X,Y (logical = physical
# here) in a shot of the whole screen, as "R,G,B".
screen_pixel() {
  xdotool mousemove --window "$window" "$1" "$2" || return 1
  eval "$(xdotool getmouselocation --shell)"
  import -window root "$work/root.png" || return 1
  convert "$work/root.png" -format "%[fx:int(255*p{$X,$Y}.r)],%[fx:int(255*p{$X,$Y}.g)],%[fx:int(255*p{$X,$Y}.b)]" info:
}

# pixel_is X Y R,G,B: for wait_for, as the first frame may come after `ready`.
pixel_is() { [ "$(screen_pixel "$1" "$2")" = "$3" ]; }

# client_env: for a test of the client itself, after e2e_start: the client,
# the fake server and the inspection tool built beside $tool, run through
# links in $work/bin, so that the demo settings launch-client.sh writes
# beside them land in $work, not in the build folder; private config, cache
# and runtime folders; no desktop bus (tokens stay in memory, no tray host);
# the accessibility mirror in $dump. Sets $root and $built.
client_env() {
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  built="$(cd "$(dirname "$tool")" && pwd)"
  local b
  for b in dravik-quorin quorin-fake-server dravik-quorin-inspect; do
    if [ ! -x "$built/$b" ]; then
      echo "FAIL $b is not built in $built"
      exit 1
    fi
  done
  # As in the other real-window tests: the X session leaves unloaded-library
  # blocks that the leak report cannot name.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  mkdir -p "$work/bin" "$work/config" "$work/cache" "$work/run"
  chmod 700 "$work/run"
  for b in dravik-quorin quorin-fake-server dravik-quorin-inspect; do ln -s "$built/$b" "$work/bin/$b"; done
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
  export LUMBRA_A11Y_DUMP="$work/a11y.txt" NO_COLOR=1
  dump="$work/a11y.txt"
}

# client_launch: scripts/launch-client.sh on $work/bin (ended after 120 s at
# the latest), its output in $work/client.out, its pid in $launcher.
client_launch() {
  timeout 120 bash "$root/scripts/launch-client.sh" "$work/bin" >"$work/client.out" 2>&1 &
  launcher=$!
  e2e_pids+=($launcher)
}

# visible: the mirror's lines that no hidden node holds.
visible() {
  [ -s "$dump" ] || return 1
  awk '
    { match($0, /^ */); depth = RLENGTH
      if (cut >= 0 && depth > cut) next
      cut = -1
      if ($0 ~ /[ ,]hidden[ ,]/) { cut = depth; next }
      print }' "$dump"
}

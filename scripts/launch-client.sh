#!/usr/bin/env bash
# launch-client.sh BIN: runs BIN/dravik-quorin. When the active saved server
# does not answer, starts BIN/quorin-fake-server on a free port and points a
# separate demo settings folder (BIN/../demo-config) at it, leaving the
# user's own settings untouched; the fake server stops when the client ends.
# Exits with the client's status.
set -uo pipefail
bin="$(cd "$1" && pwd)"
tool="$bin/dravik-quorin-inspect"

if "$tool" shell server-check | grep -q ' reachable$'; then
  exec "$bin/dravik-quorin"
fi

work="$(mktemp -d)"
fake_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$work/out"
"$bin/quorin-fake-server" --port 0 >"$work/out" &
fake_pid=$!
exec {fake_fd}<"$work/out"
line=""
read -t 10 -r line <&"$fake_fd" || true
case "$line" in
  "listening http://127.0.0.1:"*) url="${line#listening }" ;;
  *) echo "The demo server did not start: $line" >&2; exit 1 ;;
esac
# Keep draining the server's output so that it never blocks on a full pipe.
cat <&"$fake_fd" >/dev/null &

export XDG_CONFIG_HOME="$(cd "$bin/.." && pwd)/demo-config"
mkdir -p "$XDG_CONFIG_HOME"
"$tool" shell demo-config "$url" >/dev/null || exit 1
echo "No reachable server in the settings: starting the demo server at $url"
echo "Log in as admin / admin123 (all permissions) or operator / operator123."
echo "Demo settings: $XDG_CONFIG_HOME/dravik-quorin/config.json"

"$bin/dravik-quorin" &
client_pid=$!
wait "$client_pid"
status=$?
client_pid=""
exit "$status"

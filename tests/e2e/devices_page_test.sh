#!/usr/bin/env bash
# The devices page in the client itself under Xvfb and openbox: the fake
# server seeded with six devices (two of them heating), the client started by
# launch-client.sh on settings that name that server, driven with xdotool and
# read back through its accessibility mirror (LUMBRA_A11Y_DUMP): the list,
# the heating chip, a card's detail and back to the list as it was.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need python3
e2e_start 1280x1024
client_env

# The first five demo devices and the seventh: two heating, four not.
"$built/quorin-fake-server" dump-seed | python3 -c '
import json, sys
devices = json.load(sys.stdin)["devices"]
print(json.dumps({"devices": devices[:5] + devices[6:7]}))' >"$work/seed.json"
mkfifo "$work/fake.out"
"$built/quorin-fake-server" --port 0 --seed "$work/seed.json" >"$work/fake.out" &
e2e_pids+=($!)
exec {fake_fd}<"$work/fake.out"
read -t 10 -r line <&"$fake_fd"
case "$line" in
  "listening http://127.0.0.1:"*) url="${line#listening }" ;;
  *) echo "FAIL the fake server did not start: $line"; exit 1 ;;
esac
cat <&"$fake_fd" >/dev/null &
e2e_pids+=($!)
# The settings name the seeded server, which answers: the script starts the
# client on them.
"$built/dravik-quorin-inspect" shell demo-config "$url" >/dev/null

client_launch

has() { visible | grep -qF "$1"; }
# centre TEXT: "X Y" of the first line holding TEXT (hidden ones too: the
# rail's entries show their labels as tooltips), from its bounds.
centre() {
  grep -F "$1" "$dump" | awk '{n = split($0, f, /[(), ]+/); printf "%d %d\n", f[n-4] + f[n-2] / 2, f[n-3] + f[n-1] / 2; exit}'
}
click_on() {
  local x y
  read -r x y <<<"$(centre "$1")"
  xdotool mousemove --window "$window" "$x" "$y" click 1
}
input_field() { visible | grep ' TextInput ' | sed -n "${1}p" | sed -E 's/^ +//'; }

if ! wait_for 40 has '"Войти"' || ! wait_for 10 xdotool search --name '^Dravik Quorin$'; then
  echo "FAIL the login page did not come up: $(tail -c 800 "$work/client.out")"
  exit 1
fi
window="$(xdotool search --name '^Dravik Quorin$' | head -n1)"
xdotool windowactivate --sync "$window" >/dev/null 2>&1

click_on "$(input_field 1)"
xdotool type --delay 20 admin
click_on "$(input_field 2)"
xdotool type --delay 20 admin123
xdotool key Return
wait_for 20 has '"Онлайн"'

click_on 'Label - "Приборы"'
wait_for 20 has '"Приборов: 6"'
check all-devices 0 yes -- sh -c "grep -qF '\"Приборов: 6\"' '$dump' && echo yes"

click_on 'Button - "Отопление"'
wait_for 10 has '"Приборов: 2"'
check heating 0 yes -- sh -c "grep -qF '\"Приборов: 2\"' '$dump' && echo yes"

click_on 'Group - "Card"'
wait_for 10 has '"← Назад"'
check detail 0 yes -- sh -c "grep -qF '\"← Назад\"' '$dump' && echo yes"

click_on '"← Назад"'
wait_for 10 has '"Приборов: 2"'
check back-to-list 0 'Button - "Отопление" selected' -- sh -c "grep -o 'Button - \"Отопление\" [a-z-]*' '$dump'"

kill -TERM "$launcher"
wait "$launcher"
finish

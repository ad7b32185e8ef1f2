#!/usr/bin/env bash
# Starts quorin-fake-server and drives every control of it from a shell, the
# way a person debugging a client test would. HTTP and WebSocket go over
# bash's own /dev/tcp, so nothing else is needed.
set -u
tool="$1"
failures=0

expect() {  # expect NAME GOT WANT
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"
    echo "  got:  $2"
    echo "  want: $3"
    failures=$((failures + 1))
  fi
}

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# start NAME ARGS...: runs the server with its output on a pipe and waits, at
# most 10 s, for its first line; sets url, port and pid.
start() {
  local name="$1"
  shift
  mkfifo "$tmp/$name"
  "$tool" "$@" >"$tmp/$name" &
  pid=$!
  pids+=("$pid")
  exec {fd}<"$tmp/$name"
  local line=""
  read -t 10 -r line <&"$fd"
  expect "$name: first line" "$(sed 's/[0-9][0-9]*$/PORT/' <<<"$line")" "listening http://127.0.0.1:PORT"
  url="${line#listening }"
  port="${url##*:}"
}

# http METHOD TARGET [TOKEN]: "STATUS BODY" of one request on a new connection.
http() {
  local auth="" resp
  [ -n "${3:-}" ] && auth="Authorization: Bearer $3"$'\r\n'
  exec 4<>"/dev/tcp/127.0.0.1/$port"
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%sConnection: close\r\nContent-Length: 0\r\n\r\n' "$1" "$2" "$auth" >&4
  resp="$(timeout 10 cat <&4; echo .)"  # the dot keeps an empty body's blank line
  resp="${resp%.}"
  exec 4<&-
  local status
  status="$(head -n 1 <<<"$resp" | cut -d' ' -f2)"
  echo "$status ${resp#*$'\r\n\r\n'}"
}

ctl() { "$tool" ctl "$url" "$@"; }

# ws_open FD_VAR: a WebSocket on /ws with the token; the handshake's head is
# read off. The opened descriptor number goes into the named variable.
ws_open() {
  local -n out_fd="$1"
  exec {out_fd}<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /ws?token=tok-a HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n' >&"$out_fd"
  local line
  read -t 10 -r line <&"$out_fd"
  expect "ws handshake" "${line%$'\r'}" "HTTP/1.1 101 Switching Protocols"
  while read -t 10 -r line <&"$out_fd" && [ "${line%$'\r'}" != "" ]; do :; done
}

# bytes FD COUNT SECS: COUNT bytes off FD in hex, or fewer when it ends or
# SECS pass first.
bytes() { timeout "$3" dd bs=1 count="$2" <&"$1" 2>/dev/null | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# frame FD [SECS]: one short server frame (unmasked, under 126 bytes) in hex.
frame() {
  local head len
  head="$(bytes "$1" 2 "${2:-10}")"
  [ -z "$head" ] && return
  len=$((0x${head#* } & 0x7f))
  if [ "$len" -eq 0 ]; then echo "$head"; else echo "$head $(bytes "$1" "$len" 10)"; fi
}

# ws_log_until LINE: the WebSocket log once it holds LINE (asked at most 50 times).
ws_log_until() {
  local log=""
  for _ in $(seq 50); do
    log="$(ctl ws-log)"
    grep -qxF "$1" <<<"$log" && break
  done
  echo "$log"
}

start main --port 0 --token tok-a --token tok-b

# ---- tokens and demo data
expect "no token" "$(http GET /api/devices)" '401 {"error":"Токен недействителен","code":"invalid_token"}'
expect "default token replaced" "$(http GET /api/facilities '' test-token | cut -c1-3)" "401"
expect "second token" "$(http GET /api/auth/me tok-b | grep -o '"username":"admin"')" '"username":"admin"'
expect "status without token" "$(http GET /api/status | cut -c1-3)" "200"
expect "ws with a wrong token" "$(http GET '/ws?token=nope')" '401 {"error":"Токен недействителен","code":"invalid_token"}'

# ---- faults
logs="/api/devices/de000000-0000-4000-8000-000000000001/protocol-logs?limit=1"
expect "fault set" "$(ctl fault '{"endpoint":"GET /api/devices/{id}/protocol-logs","status":503,"body":"down"}'; echo "rc=$?")" "rc=0"
expect "fault answers" "$(http GET "$logs" tok-a)" "503 down"
expect "fault used up" "$(http GET "$logs" tok-a | cut -c1-3)" "200"
ctl fault '{"endpoint":"GET /api/facilities","status":500,"body":"","times":0}'
expect "fault until cleared" "$(http GET /api/facilities tok-a; http GET /api/facilities tok-a)" "$(printf '500 \n500 ')"
expect "faults cleared" "$(ctl clear-faults; echo "rc=$?")" "rc=0"
expect "after clearing" "$(http GET /api/facilities tok-a | cut -c1-3)" "200"
ctl fault '{"endpoint":"GET /api/roles","drop":"head"}'
expect "dropped before the head" "$(http GET /api/roles tok-a)" " "
expect "bad fault" "$(ctl fault '{"endpoint":"GET /x","drop":"all"}'; echo " rc=$?")" '{"error":"drop: expected none, head or body"} rc=1'

# ---- requests log
ctl clear-requests
http GET /api/status >/dev/null
expect "requests" "$(ctl requests)" \
  '{"method":"GET","target":"/api/status","authorization":null,"content_type":null,"user_agent":null,"accept_encoding":null,"body":null}'
ctl clear-requests
expect "requests cleared" "$(ctl requests)" ""

# ---- WebSocket
ws_open ws1
printf '\x81\x94\x00\x00\x00\x00{"type":"subscribe"}' >&"$ws1"
text_line='{"conn":1,"text":"{\"type\":\"subscribe\"}"}'
expect "ws log" "$(ws_log_until "$text_line")" \
  "$(printf '%s\n%s' '{"conn":1,"open":"/ws?token=tok-a","headers":["Host","Upgrade","Connection","Sec-WebSocket-Key","Sec-WebSocket-Version"]}' "$text_line")"
printf 'hi' | ctl push
expect "push text" "$(frame "$ws1")" "81 02 68 69"
printf 'b' | ctl push --binary
expect "push binary" "$(frame "$ws1")" "82 01 62"
printf 'p' | ctl push --ping
expect "push ping" "$(frame "$ws1")" "89 01 70"
ctl push --close 1000 bye
expect "push close" "$(frame "$ws1")" "88 05 03 e8 62 79 65"

printf 'q1' | ctl queue
ws_open ws2
expect "queued frame after the handshake" "$(frame "$ws2")" "81 02 71 31"
ctl silent
printf 'x' | ctl push
expect "silent socket gets nothing" "$(frame "$ws2" 0.5)" ""
ctl drop
expect "dropped socket ends without a close frame" "$(frame "$ws2" 10)" ""
expect "ws log after the drop" "$(ctl ws-log | grep -c '"closed":true')" "2"
expect "requests log holds the upgrades" "$(ctl requests | grep -c '"target":"/ws?token=tok-a"')" "2"

# ---- seeds
"$tool" dump-seed >"$tmp/demo.json"
expect "dump-seed keys" "$(grep -o '^  "[a-z_]*"' "$tmp/demo.json" | tr -d ' "' | tr '\n' ' ')" \
  "devices readings overrides facilities schedules scheduler_config scheduler_state scheduler_journal roles users event_logs poll_config drivers dravik_config "
expect "dump-seed users carry passwords" "$(grep -o '"password": "[a-z0-9]*"' "$tmp/demo.json")" \
  "$(printf '%s\n%s' '"password": "admin123"' '"password": "operator123"')"
expect "dump-seed --devices" "$("$tool" dump-seed --devices 2 | grep -c '"modbus_address"')" "2"
start demo --port 0
demo_port="$port"
start seeded --port 0 --seed "$tmp/demo.json"
readings="/api/readings?device_id=de000000-0000-4000-8000-000000000002&from=2025-01-01T00:00:00Z&to=2025-03-01T00:00:00Z"
for target in /api/devices /api/facilities "$readings" "/api/devices/reading-status?year=2025&month=2"; do
  seeded="$(http GET "$target" test-token)"
  expect "seeded $target" "$seeded" "$(port="$demo_port" http GET "$target" test-token)"
done

device='{"id":"0e000000-0000-4000-8000-000000000001","name":"Узел 1","device_type":"tv7","resource_type":"heating","connection":{"client":{"host":"10.1.1.1","port":4001}},"modbus_address":1,"serial_number":"12345","location":null,"enabled":true,"created_at":"2025-01-01T00:00:00Z","updated_at":"2025-01-01T00:00:00Z"}'
reading='{"device_id":"0e000000-0000-4000-8000-000000000001","timestamp":"2025-02-10T03:00:00Z","data_type":"hourly","values":[],"status":"timeout"}'
printf '{"devices":[%s],"facilities":[],"readings":[%s]}' "$device" "$reading" >"$tmp/partial.json"
start partial --port 0 --seed "$tmp/partial.json"
expect "partial seed: devices" "$(http GET /api/devices test-token)" "200 [$device]"
expect "partial seed: facilities" "$(http GET /api/facilities test-token)" "200 []"
expect "partial seed: demo users and tokens" "$(http GET /api/auth/me test-token | grep -o '"username":"admin"')" '"username":"admin"'
expect "partial seed: reading status" "$(http GET '/api/devices/reading-status?year=2025&month=2' test-token)" \
  '200 {"statuses":[{"device_id":"0e000000-0000-4000-8000-000000000001","hourly_count":1,"hourly_expected":672,"daily_count":1,"daily_expected":28,"monthly_count":0,"error_count":1,"last_reading_at":"2025-02-10T03:00:00Z"}]}'

expect "missing seed" "$("$tool" --seed "$tmp/none.json" 2>&1; echo "rc=$?")" \
  "$(printf 'error: seed: cannot read %s: No such file or directory\nrc=1' "$tmp/none.json")"
printf '{"devicez":[]}' >"$tmp/bad.json"
expect "seed with an unknown key" "$("$tool" --seed "$tmp/bad.json" 2>&1; echo "rc=$?")" \
  "$(printf 'error: seed: unknown key "devicez"\nrc=1')"

# ---- usage and signals
"$tool" ctl "$url" nonsense 2>/dev/null
expect "unknown control" "$?" "2"
"$tool" --port 2>/dev/null
expect "option without value" "$?" "2"
"$tool" dump-seed --devices many 2>/dev/null
expect "dump-seed with a bad count" "$?" "2"
kill -TERM "$pid"
wait "$pid"
expect "SIGTERM exit" "$?" "0"
start second --port 0
kill -INT "$pid"
wait "$pid"
expect "SIGINT exit" "$?" "0"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"

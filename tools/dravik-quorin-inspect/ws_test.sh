#!/usr/bin/env bash
# dravik-quorin-inspect ws session: a WebSocket client against a
# quorin-fake-server of its own: the failures, the token's encoding, the
# silence limit, then sending, reading what is and is not a message, a quiet
# read after the server's close, and closing. Queued frames go to every later
# socket, so that check comes last.
tool="$1"
fake="$2"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"
. "$here/fake_server.sh"
odd=$'a b&c#d+\xC3\xA9'
start_fake_server --token test-token --token "$odd"
host="${url#http://}"
dev=DE000000-0000-4000-8000-000000000001
connected="log info WS подключение к ws://$host/ws
log info WS подключено"

check scheme 1 "log info WS подключение к ftp://h/ws
WS ошибка подключения: URL scheme not supported: ftp" -- "$tool" ws session ftp://h </dev/null
check wrong-token 1 "log info WS подключение к ws://$host/ws
WS ошибка подключения: The WebSocket handshake was declined by the remote peer" -- \
  "$tool" ws session --token nope "$url" </dev/null
check wss-to-plain 1 "log info WS подключение к wss://$host/ws" -- \
  bash -c '"$1" ws session "https://$2" </dev/null | sed -n 1p; exit ${PIPESTATUS[0]}' _ "$tool" "$host"

# The token travels percent-encoded and is printed nowhere.
check odd-token 0 "$connected
closed" -- "$tool" ws session --token "$odd" "$url" <<<"close"
check odd-token-log 0 '{"conn":1,"open":"/ws?token=a%20b%26c%23d%2B%C3%A9","headers":["Host","Upgrade","Connection","Sec-WebSocket-Key","Sec-WebSocket-Version"]}
{"conn":1,"closed":true}' -- "$fake" ctl "$url" ws-log

# A silent server: the read ends after twice the idle limit.
mkfifo "$fake_tmp/in" "$fake_tmp/out-idle"
"$tool" ws session --token test-token --idle-ms 200 "$url" <"$fake_tmp/in" >"$fake_tmp/out-idle" &
idle_pid=$!
exec {in_fd}>"$fake_tmp/in"
exec {idle_fd}<"$fake_tmp/out-idle"
read -t 5 -r first <&"$idle_fd"
read -t 5 -r second <&"$idle_fd"
fake_ctl silent
echo read >&"$in_fd"
exec {in_fd}>&-
rest="$(timeout 5 cat <&"$idle_fd")"
wait "$idle_pid"
idle_rc=$?
check silent "$idle_rc" "$connected
log warn WS ошибка чтения: The socket was closed due to a timeout
nothing" -- printf '%s\n%s\n%s' "$first" "$second" "$rest"
fake_ctl drop

one='{"type":"notification","data":{"level":"info","message":"one"}}'
two='{"type":"notification","data":{"level":"error","message":"two"}}'
printf '%s' "$one" | fake_ctl queue
printf 'bin' | fake_ctl queue --binary
printf 'ping' | fake_ctl queue --ping
printf '{"type":"bogus","data":{}}' | fake_ctl queue
printf '%s' "$two" | fake_ctl queue
fake_ctl queue --close 4000 bye
check session 1 "$connected
sent
message $one
log debug WS другой тип сообщения: Binary(3 bytes)
log debug WS другой тип сообщения: Ping(4 bytes)
log warn WS ошибка парсинга: unknown variant \`bogus\`, expected one of \`new_reading\`, \`device_status\`, \`poll_event\`, \`poll_progress\`, \`notification\`, \`scheduler_status\`, \`scheduler_log\`, \`reading_status_updated\` at line 1 column 15, текст: {\"type\":\"bogus\",\"data\":{}}
message $two
log warn WS Close: Some(CloseFrame { code: 4000, reason: \"bye\" })
nothing
nothing
closed
WS ошибка отправки: not connected" -- "$tool" ws session --debug --token test-token "$url" <<<"send subscribe $dev
read
read-all
read
close
send start_scheduler"
check bad-step 1 "$connected" -- "$tool" ws session --token test-token "$url" <<<"send nothing_such"
check usage 2 "" -- "$tool" ws session
finish

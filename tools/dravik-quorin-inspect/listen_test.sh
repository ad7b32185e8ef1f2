#!/usr/bin/env bash
# dravik-quorin-inspect listen: the live-update listener against a
# quorin-fake-server of its own: each kind of event applied, stopping, and
# the retries without a token. Queued frames go to every later socket.
tool="$1"
fake="$2"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"
. "$here/fake_server.sh"
start_fake_server
host="${url#http://}"
d1=de000000-0000-4000-8000-000000000001
d2=de000000-0000-4000-8000-000000000002

reading="{\"device_id\":\"$d1\",\"timestamp\":\"2025-03-01T10:00:00Z\",\"data_type\":\"hourly\",\"values\":[],\"status\":\"ok\"}"
log_entry="{\"timestamp\":\"2025-03-01T10:00:00.5+03:00\",\"rule_id\":\"5c000000-0000-4000-8000-000000000001\",\"rule_name\":\"Часовые архивы\",\"device_id\":\"$d1\",\"device_name\":\"ТВ7 №1\",\"message\":\"Опрос\",\"level\":\"warning\",\"progress\":{\"phase\":\"hourly\",\"current\":3,\"total\":72},\"progress_id\":null}"
status() { printf '{"device_id":"%s","hourly_count":%s,"hourly_expected":24,"daily_count":0,"daily_expected":0,"monthly_count":0,"error_count":0,"last_reading_at":null}' "$1" "$2"; }
for m in "{\"type\":\"new_reading\",\"data\":$reading}" \
         "{\"type\":\"scheduler_log\",\"data\":$log_entry}" \
         "{\"type\":\"scheduler_log\",\"data\":$log_entry}" \
         "{\"type\":\"reading_status_updated\",\"data\":{\"device_id\":\"$d2\",\"status\":$(status $d2 1)}}" \
         "{\"type\":\"notification\",\"data\":{\"level\":\"info\",\"message\":\"новое устройство\"}}" \
         "{\"type\":\"poll_progress\",\"data\":{\"device_id\":\"$d1\",\"session_id\":\"$d2\",\"event\":{\"kind\":\"log_line\",\"payload\":\"x\"}}}" \
         "{\"type\":\"reading_status_updated\",\"data\":{\"device_id\":\"$d2\",\"status\":$(status $d2 5)}}" \
         "{\"type\":\"notification\",\"data\":{\"level\":\"error\",\"message\":\"Новое устройство: ТВ7\"}}"; do
  printf '%s' "$m" | fake_ctl queue
done
devices="devices 12
$(for i in 1 2 3 4 5 6 7 8 9 a b c; do echo "de000000-0000-4000-8000-00000000000$i"; done)"
logged="log info API токен установлен
log info WS подключение к ws://$host/ws
log info WS подключено
log info WS live listener подключён
log info Уведомление от сервера: новое устройство
log info Уведомление от сервера: Новое устройство: ТВ7
log info API GET /api/devices"
# One reading, two journal posts (the repeat discarded), two statuses (the
# second replaces), one device reload: six changes.
check events 0 "$logged
readings 1
$reading
journal 1
{\"timestamp\":\"2025-03-01T07:00:00.500Z\",\"level\":\"warning\",\"message\":\"Опрос\",\"rule_name\":\"Часовые архивы\",\"device_id\":\"$d1\",\"device_name\":\"ТВ7 №1\",\"progress\":{\"phase\":\"hourly\",\"current\":3,\"total\":72},\"progress_id\":null}
statuses 1
$d2 $(status $d2 5)
$devices" -- "$tool" listen --token test-token --wait-ms 100 --changes 6 "$url" DE000000-0000-4000-8000-000000000001 "{$d2}"
check subscribed 0 "{\"conn\":1,\"text\":\"{\\\"type\\\":\\\"subscribe\\\",\\\"data\\\":{\\\"device_ids\\\":[\\\"$d1\\\",\\\"$d2\\\"]}}\"}" -- \
  bash -c '"$1" ctl "$2" ws-log | grep "\"text\""' _ "$fake" "$url"

# Stopped after the same six: the lists are emptied, the socket is closed,
# and nothing connects again within three waits.
check stop 0 "$logged
readings 0
journal 0
statuses 0
devices 0" -- "$tool" listen --token test-token --wait-ms 100 --changes 6 --stop "$url"
check stop-closed 0 '{"conn":2,"closed":true}' -- bash -c '"$1" ctl "$2" ws-log | tail -n 1' _ "$fake" "$url"

# Without a token the server refuses, and the listener tries again after
# each wait: two tries in a span that leaves a slow (sanitized, loaded)
# handshake room.
check no-token 0 "retried" -- bash -c '
  n="$("$1" listen --wait-ms 100 --for 2000 "$2" | grep -c "^log warn WS live listener: ошибка подключения: WS ошибка подключения: The WebSocket handshake was declined by the remote peer$")"
  [ "$n" -ge 2 ] && echo retried || echo "only $n"' _ "$tool" "$url"
check bad-id 1 "" -- "$tool" listen "$url" not-a-uuid
check usage 2 "" -- "$tool" listen --changes x "$url"
finish

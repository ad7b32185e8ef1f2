#!/usr/bin/env bash
# dravik-quorin-inspect geo: the address encoding, and lookups on a
# quorin-fake-server of its own playing the address-search service.
tool="$1"
fake="$2"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"
. "$here/fake_server.sh"
start_fake_server

check encode 0 "a+b%26c%3Dd" -- "$tool" geo urlencode "a b&c=d"
check encode-cyrillic 0 "%D1%83%D0%BB.+%D0%90%D0%B1%D0%B0%D1%8F+10%2F2" -- "$tool" geo urlencode "ул. Абая 10/2"
check encode-kept 0 "~_-.%2B" -- "$tool" geo urlencode "~_-.+"
check encode-dash 0 "-x" -- "$tool" geo urlencode -- -x

check known 0 "43.238 76.9286" -- "$tool" geo lookup --service "$url" "ул. Абая 10/2"
check known-with-city 0 "51.1694 71.4491" -- "$tool" geo lookup --service "$url" "Астана, пр. Республики 5"
check unknown 0 "none" -- "$tool" geo lookup --service "$url" "Нигде 1"
fake_ctl fault '{"endpoint":"GET /search","status":500,"body":"[{\"lat\":\"43.25\",\"lon\":\"76.95\"}]"}'
check status-500-list 0 "43.25 76.95" -- "$tool" geo lookup --service "$url" "Нигде 1"
fake_ctl fault '{"endpoint":"GET /search","status":200,"body":"[{\"lat\":43.25,\"lon\":\"76.95\"}]"}'
check number-lat 0 "none" -- "$tool" geo lookup --service "$url" "ул. Абая 10/2"
fake_ctl fault '{"endpoint":"GET /search","status":500,"body":"<html>down</html>"}'
check status-500-html 0 "none" -- "$tool" geo lookup --service "$url" "ул. Абая 10/2"
check unreachable 0 "none" -- "$tool" geo lookup --service "http://127.0.0.1:1" "ул. Абая 10/2"
check no-address 2 "" -- "$tool" geo lookup --service "$url"
finish

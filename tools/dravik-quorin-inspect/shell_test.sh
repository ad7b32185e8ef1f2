#!/usr/bin/env bash
# dravik-quorin-inspect shell: the client's start-up without a window, the
# page table, the server check and the demo settings, each in a private
# $XDG_CONFIG_HOME.
tool="$1"
fake="$2"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"
. "$here/fake_server.sh"
start_fake_server

work="$(mktemp -d)"
trap 'rm -rf "$work"; stop_fake_server' EXIT
fresh() {
  export XDG_CONFIG_HOME="$work/$1"
  mkdir -p "$XDG_CONFIG_HOME/dravik-quorin"
}
put() { printf '%s' "$1" > "$XDG_CONFIG_HOME/dravik-quorin/config.json"; }
font=$("$tool" shell startup | sed -n 's/^icons .* font=//p')

fresh defaults
check startup-defaults 0 'log info Dravik Quorin запуск
log info Настройки: theme=dark, lang=ru, server=http://localhost:20070
title "Dravik Quorin"
window 1280x800 min=1024x600 maximized=true fullscreen=false
icons window=256x256 tray=32x32 font='"$font"'
single_instance "com.dravik.quorin"
tray "Dravik Quorin" leave_on_close=false toggle=true
tray show "Показать окно"
tray separator
tray exit "Выход"' -- "$tool" shell startup
[ "$font" -gt 100000 ] || { echo "FAIL font size $font"; failures=$((failures + 1)); }

fresh options
put '{"theme":"light","language":"kz","fullscreen":true,"minimize_to_tray":false}'
check startup-options 0 'window 1280x800 min=1024x600 maximized=true fullscreen=true
tray "Dravik Quorin" leave_on_close=true toggle=true' -- bash -c "\"$tool\" shell startup | grep -E '^(window|tray \")'"
check light-line 0 'log info Настройки: theme=light, lang=kz, server=http://localhost:20070' -- bash -c "\"$tool\" shell startup | grep Настройки"

fresh light-vs-Light
put '{"theme":"Light"}'
dark_sheet="$(XDG_CONFIG_HOME="$work/defaults" "$tool" shell startup --sheet | md5sum)"
check Light-is-dark 0 "$dark_sheet" -- bash -c "\"$tool\" shell startup --sheet | md5sum"
put '{"theme":"light"}'
if [ "$("$tool" shell startup --sheet | md5sum)" = "$dark_sheet" ]; then
  echo "FAIL light sheet equals the dark one"; failures=$((failures + 1))
fi

check filter-default 0 'colour true
dravik_quorin info on
dravik_quorin debug off
dravik_quorin::pages::login info on
other warn off
other error on' -- env -u SPDLOG_LEVEL -u NO_COLOR "$tool" shell log-filter dravik_quorin info dravik_quorin debug dravik_quorin::pages::login info other warn other error
check filter-env 0 'colour false
dravik_quorin debug off
dravik_quorin info on
dravik_quorin::api debug on
other warn on' -- env SPDLOG_LEVEL='dravik_quorin=debug,dravik_quorin::api=debug,other=warn' NO_COLOR=1 "$tool" shell log-filter dravik_quorin debug dravik_quorin info dravik_quorin::api debug other warn
check filter-empty-no-color 0 'colour true' -- env -u SPDLOG_LEVEL NO_COLOR= "$tool" shell log-filter
check filter-odd 2 '' -- "$tool" shell log-filter dravik_quorin

check page-devices 0 '"Приборы" "Аспаптар" "Devices" U+E1B1' -- "$tool" shell page devices
check page-dashboard-icon 0 'U+E871' -- bash -c "\"$tool\" shell page dashboard | awk '{print \$NF}'"
check page-admin 0 '"admin" "admin" "admin" U+E88E' -- "$tool" shell page admin
check page-case 0 '"Devices" "Devices" "Devices" U+E88E' -- "$tool" shell page Devices

fresh check
check unreachable 0 "http://127.0.0.1:1 unreachable" -- bash -c "\"$tool\" shell demo-config http://127.0.0.1:1 >/dev/null; \"$tool\" shell server-check --timeout-ms 500"
check demo-config 0 "demo @1 $url" -- "$tool" shell demo-config "$url"
check reachable 0 "$url reachable" -- "$tool" shell server-check
put "$(sed 's/"servers": \[/"servers": [{"id":"x","name":"Other","url":"http:\/\/h:1","accounts":[]},/' "$XDG_CONFIG_HOME/dravik-quorin/config.json")"
check demo-kept 0 "demo @2 $url" -- "$tool" shell demo-config "$url"
check demo-once 0 "1" -- grep -c 'Демо-сервер' "$XDG_CONFIG_HOME/dravik-quorin/config.json"
check usage 2 "" -- "$tool" shell nope

# shell run: the headless client driven by steps, each run in fresh settings.
export XDG_CACHE_HOME="$work/cache"
run() { "$tool" shell run --log "$work/run.log" "$@"; }
a=de000000-0000-4000-8000-000000000001
b=de000000-0000-4000-8000-000000000002
f=fa000000-0000-4000-8000-000000000001
# The log-in's lists are in place once its listener starts.
loaded='wait log "WS подключение"'

fresh run-login
check_stdin run-login 0 "session none
token none
saved_token none
base_url \"http://localhost:20070\"
ok
ok
session \"admin\"
loading false
error none
token set
saved_token set
base_url \"$url\"
active_server_id @1
active_account_id @1.1
devices 12
facilities 3
schedules 3
recent_readings 20
scheduler_config c0000000-0000-4000-8000-000000000001" "show session token saved_token base_url
login admin admin123 $url
wait session
$loaded
show session loading error token saved_token base_url active_server_id active_account_id devices facilities schedules recent_readings scheduler_config
" -- run
check run-login-log 0 "info dravik_quorin::pages::login Авторизация: action=login, user=admin, server=$url
info dravik_quorin::pages::login Авторизация успешна: admin" -- grep -E '^info dravik_quorin::pages::login Авторизация' "$work/run.log"
check run-no-password-logged 1 "" -- grep admin123 "$work/run.log"

# Refused or empty entries: STEPS|SHOWN, in the settings left by each.
while IFS='|' read -r name steps shown; do
  fresh "run-$name"
  check_stdin "run-$name" 0 "$(printf '%b' "$shown")" "$(printf '%b' "$steps")" -- run
done <<EOF_CASES
empty-user|login "" admin123 $url\nshow loading error session base_url\n|loading false\nerror none\nsession none\nbase_url "http://localhost:20070"
bad-password|login admin wrong $url\nwait log "Авторизация не удалась"\nshow loading error session base_url token|ok\nloading false\nerror "auth.error.invalid_credentials"\nsession none\nbase_url "$url"\ntoken none
user-exists|register admin secret12 "" $url\nwait log "Авторизация не удалась"\nshow error session|ok\nerror "auth.error.user_exists"\nsession none
registered|register newbie secret12 "" $url\nwait session\nshow session active_account_id error|ok\nsession "newbie"\nactive_account_id @1.1\nerror none
EOF_CASES
fresh run-empty-log
printf 'login admin "" %s\n' "$url" | run >/dev/null
check run-empty-fields-log 0 "warn dravik_quorin::pages::login Авторизация: пустые поля" -- grep pages::login "$work/run.log"

fresh run-nav
check_stdin run-nav 0 "breadcrumbs 3
  devices \"Приборы\" U+E1B1 2 -
  readings \"Показания — A\" U+E6E1 3 $a
  readings \"Показания — B\" U+E6E1 3 $b
router \"readings\" 3
current_page \"readings\"
sidebar_index 3
selected_device $b
selected_facility $f
current_page \"devices\"
selected_device none
selected_facility none
router \"devices\" 4
breadcrumbs 0
current_page \"facilities\"
sidebar_index 1
breadcrumbs 0" "nav devices 2
nav devices 2
set selected_facility \"$f\"
readings $a A
readings $b B
readings $b B
show breadcrumbs router current_page sidebar_index selected_device selected_facility
crumb 1
show current_page selected_device selected_facility router
clear-history
show breadcrumbs
side facilities 1
show current_page sidebar_index breadcrumbs
" -- run

fresh run-perm
check_stdin run-perm 0 "false
false
true
false
true
false
session \"ivan\"" "perm devices:read
perm
session ivan devices:read readings:read
perm devices:read
perm roles:read
perm roles:read readings:read
perm
show session
" -- run

fresh run-set
check_stdin run-set 0 "lang Kz
lang En
lang Ru
search_query \"a b\"
is_dark false
devices_view_mode 1" 'set lang "kz"
show lang
set lang "EN"
show lang
set lang "kk"
show lang
set search_query "a b"
set is_dark false
set devices_view_mode 1
show search_query is_dark devices_view_mode
' -- run
while IFS='|' read -r name step; do
  check_stdin "run-$name" 1 "" "$step" -- run
done <<'EOF_CASES'
set-read-only|set breadcrumbs []
set-unknown-field|set nothing 1
set-bad-json|set sidebar_index "x"
unknown-step|jump 1
bad-crumb|crumb 1
bad-arity|nav devices
bad-ref|choose @3.1
bad-permission|perm devices.read
EOF_CASES

fresh run-switch
check_stdin run-switch 0 "ok
ok
active_account_id @1.2
ok
session \"admin\"
active_account_id @1.1
saved_token set
session none
token none
saved_token none
active_account_id @1.1" "login admin admin123 $url
$loaded
login operator operator123 $url
wait log \"Авторизация успешна: operator\"
show active_account_id
choose @1.1
wait session
show session active_account_id saved_token
logout
show session token saved_token active_account_id
" -- run

# A wait that times out prints its condition as written and ends the run.
fresh run-wait
check_stdin run-wait 1 "ok
ok
ok
timeout log \"route=devices\" 300" 'wait offline
nav devices 2
nav devices 2
wait log "route=devices"
wait log "route=devices"
wait log "route=devices" 300
show session
' -- run

# A saved token at start-up (the old single-server form moves it into the
# store): the check logs in and loads the six lists before the session.
fresh run-saved
put '{"server_url":"'"$url"'","auth_token":"test-token","username":"admin"}'
check_stdin run-saved 0 "ok
session \"admin\"
devices 12
reading_statuses 12
scheduler_config c0000000-0000-4000-8000-000000000001
saved_token set" 'wait session
show session devices reading_statuses scheduler_config saved_token
' -- run

fresh run-unavailable
check_stdin run-unavailable 0 "ok
saved_token set" "login admin admin123 $url
wait session
show saved_token
" -- run --store unavailable
check run-unavailable-warned 0 1 -- grep -c 'Хранилище учётных данных недоступно' "$work/run.log"

# Every level with --trace, and still no token, password or header: the
# server's binary frame logs at debug level only.
printf 'x' | "$fake" ctl "$url" queue --binary >/dev/null
fresh run-trace
steps="login admin admin123 $url
wait log \"Binary(1 bytes)\" 5000
"
check_stdin run-trace 0 "ok" "$steps" -- env SPDLOG_LEVEL=trace "$tool" shell run --trace --log "$work/run.log"
tokens="$("$fake" ctl "$url" requests | sed -n 's/.*"authorization":"Bearer \([^"]*\)".*/\1/p' | sort -u)"
for secret in $tokens admin123 Authorization; do
  check "run-trace-hides-$secret" 1 "" -- grep -F "$secret" "$work/run.log"
done
check_stdin run-no-trace 1 "timeout log \"Binary(1 bytes)\" 1000" "login admin admin123 $url
wait log \"Binary(1 bytes)\" 1000
" -- run
finish

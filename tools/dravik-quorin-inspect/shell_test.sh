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
finish

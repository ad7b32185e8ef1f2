#!/usr/bin/env bash
# dravik-quorin-inspect settings: the settings file, saved servers and
# accounts, the token store and mutate_settings, each check in a fresh
# $XDG_CONFIG_HOME.
tool="$1"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fresh() {
  export XDG_CONFIG_HOME="$work/$1"
  mkdir -p "$XDG_CONFIG_HOME"
}
put() { mkdir -p "$XDG_CONFIG_HOME/dravik-quorin" && printf '%s' "$1" > "$XDG_CONFIG_HOME/dravik-quorin/config.json"; }
# The tool with every random id shown as ID.
ids() { "$@" | sed -E 's/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/ID/g'; }
saved='log info Настройки сохранены'

fresh none
check_stdin no-file 0 "loaded
none
none
http://localhost:20070 no-token
entries 0" $'load\nactive_server\nactive_account\nactive_connection\nstore\n' -- "$tool" settings run
check no-file-created 0 "" -- test ! -e "$XDG_CONFIG_HOME/dravik-quorin"
check_stdin first-change 0 "loaded
$saved
mutated" $'load\nmutate language kz\n' -- "$tool" settings run
check first-change-file 0 '  "language": "kz",' -- grep '"language"' "$XDG_CONFIG_HOME/dravik-quorin/config.json"

fresh preset
put '{}'
check_stdin empty-object 0 '    "readings_preset": "",' $'load\nshow\n' -- bash -c "\"$tool\" settings run | grep readings_preset"
put '{"ui_state":{}}'
check_stdin empty-ui-state 0 '    "readings_preset": "month",' $'load\nshow\n' -- bash -c "\"$tool\" settings run | grep readings_preset"

fresh legacy
put '{"server_url":"http://old:7","auth_token":"Tok3n","username":"ivan"}'
check_stdin migrate 0 "log info Миграция конфига: legacy → мультисервер
loaded
ID ID
http://old:7 token
entries 1
entry ID ID
set" $'load\nactive_account\nactive_connection\nstore\ntoken @1 @1.1\n' -- ids "$tool" settings run
check migrated-without-token 1 "" -- grep -rl -e Tok3n -e server_url -e auth_token "$XDG_CONFIG_HOME/dravik-quorin"

fresh legacy-no-token
put '{"server_url":"http://old:7","username":"ivan"}'
check_stdin migrate-no-token 0 "log info Миграция конфига: legacy → мультисервер
loaded
none
http://old:7 no-token" $'load\nactive_account\nactive_connection\n' -- "$tool" settings run

fresh beside
put '{"server_url":"http://old","servers":[{"id":"s","name":"n","url":"http://n"}],"active_server_id":"s"}'
check_stdin no-migration 0 "loaded
http://n no-token" $'load\nactive_connection\n' -- "$tool" settings run

fresh unavailable
put '{"server_url":"http://old:7","auth_token":"Tok3n"}'
# The old-form token is not looked up; the store fails at the migration's save.
check_stdin unavailable-store 0 "log info Миграция конфига: legacy → мультисервер
log warn Хранилище учётных данных недоступно: токены хранятся только в памяти
loaded
http://old:7 token" $'load\nactive_connection\n' -- "$tool" settings run --store unavailable
check unavailable-no-token-on-disk 1 "" -- grep -rl Tok3n "$XDG_CONFIG_HOME/dravik-quorin"

fresh seeded
put '{"servers":[{"id":"s","name":"n","url":"http://n","accounts":[{"id":"a","username":"u"}],"active_account_id":"a"}],"active_server_id":"s"}'
check_stdin seeded-token 0 "seeded
loaded
http://n token
ok
saved
entries 0" $'seed-token s a T\nload\nactive_connection\nclear_account_token s a\nsave\nstore\n' -- "$tool" settings run

fresh unreadable
put '{"ping_interval_secs": 60.5}'
check_stdin unreadable 0 "log warn Файл настроек $XDG_CONFIG_HOME/dravik-quorin/config.json не прочитан: invalid type: floating point \`60.5\`, expected u64 at line 1 column 27
loaded
$saved
mutated" $'load\nmutate fullscreen true\n' -- bash -c "\"$tool\" settings run | grep -v '^log warn Нечитаемый'"
check unreadable-kept 0 '{"ping_interval_secs": 60.5}' -- bash -c "cat \"$XDG_CONFIG_HOME\"/dravik-quorin/config.json.unreadable-*Z"

fresh servers
# The same URL finds the first server (the third line shows the first id).
check_stdin servers 0 "ID
ID
ID
ID
ok
none
$saved
mutated
ID
ok
ID
none
none" $'add_server A http://h\nfind_or_create_server http://h/\nfind_or_create_server http://h\nadd_account @1 ivan "Иван Петров" tok\nremove_account @1 @1.1\nactive_server\nmutate switch @2 x\nactive_server\nremove_server @2\nactive_server\nactive_account\nadd_account nope u - -\n' -- ids "$tool" settings run
check_stdin mutations 0 "$saved
mutated
$saved
mutated
$saved
mutated
ID ID
http://h token
$saved
mutated
http://h no-token
log error Изменение настроек не применено: проба сбоя
mutated
$saved
mutated" $'mutate add_server "" http://h\nmutate login http://h ivan T\nmutate login http://h ivan T2 "Иван"\nactive_account\nactive_connection\nmutate log_out\nactive_connection\nmutate throw\nmutate refresh 30\n' -- ids "$tool" settings run

fresh unwritable
touch "$work/unwritable/dravik-quorin"
check_stdin unwritable 0 "log warn Ошибка сохранения настроек: Not a directory
mutated
log warn Ошибка сохранения настроек: Not a directory
mutated
error Not a directory" $'mutate tray false\nmutate search "a b"\nsave\n' -- "$tool" settings run

check no-subcommand 2 "" -- "$tool" settings
check bad-store 2 "" -- "$tool" settings run --store nope
check_stdin bad-step 1 "loaded" $'load\nfly\nload\n' -- "$tool" settings run
check_stdin bad-reference 1 "" $'token @3 @3.1\n' -- "$tool" settings run
finish

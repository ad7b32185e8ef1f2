#!/usr/bin/env bash
# dravik-quorin-inspect shell run, the page steps: settling, the pointer on
# selected elements, the dump of one subtree, the entries of pickers and
# lists, and the run's dialogs, programs, clipboard and clock. Each run has
# a private $XDG_CONFIG_HOME; the fake server is one of the check's own.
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
export XDG_CACHE_HOME="$work/cache"
run() { "$tool" shell run --log "$work/run.log" "$@"; }

# --- settle ---------------------------------------------------------------------

# A task's request, the closure it posts, the second task that closure
# spawns and that one's request, each answer held 500 ms: settle returns
# only once the whole chain has ended and been drawn.
fresh settle
fake_ctl fault '{"endpoint":"POST /api/auth/login","delay_ms":500,"times":1}'
fake_ctl fault '{"endpoint":"GET /api/devices","delay_ms":500,"times":1}'
check_stdin settle-chain 0 'ok
session "admin"
loading false
devices 12
recent_readings 20' "login admin admin123 $url
settle
show session loading devices recent_readings
" -- run
fake_ctl clear-faults

# The first status check held back a minute: never settled.
fresh settle-timeout
"$tool" shell demo-config "$url" >/dev/null
fake_ctl fault '{"endpoint":"GET /api/status","delay_ms":60000,"times":1}'
check_stdin settle-timeout 1 'timeout settle' 'settle 300
show server_online
' -- run
fake_ctl clear-faults

# --- the dump of one element ------------------------------------------------------------

# The status bar's subtree once the status check has answered; the second
# element of a class; a type from the last, with rectangles; a type by its
# text.
fresh dump-one
"$tool" shell demo-config "$url" >/dev/null
check_stdin dump-subtree 0 'ok
DecoratedBox .status-bar
  Row -
    DecoratedBox .grow
    Reactive -
      GestureDetector -
        DecoratedBox .scheduler-status-btn
          Row -
            DecoratedBox .scheduler-dot-stopped
            Icon .status-bar-icon glyph=U+E8B5
            Text .status-bar-text text="Планировщик: Остановлен"
    Divider .status-bar-divider
    Reactive -
      Row -
        DecoratedBox .status-dot-online
        Icon .status-bar-icon glyph=U+E63E
        Text .status-bar-text text="Онлайн"
    Divider .status-bar-divider
    Text .status-bar-version text="Версия 0.1.2"
Text .status-bar-text text="Онлайн"
Tooltip .sidebar-tooltip 0,728,72,72 text="Настройки"
  GestureDetector - 0,728,72,72
    Row - 0,728,72,72
      DecoratedBox .icon-btn-active 12,740,48,48
        Padding - 12,740,48,48
          Icon .t-active-icon 20,748,32,32 glyph=U+E8B8
Text .status-bar-version text="Версия 0.1.2"' 'session admin
nav settings 5
settle
dump .status-bar
dump .status-bar-text 2
dump rects Tooltip -1
dump "Text[Версия 0.1.2]"
' -- run
while IFS='|' read -r name rc want step; do
  check_stdin "dump-$name" "$rc" "$want" "$step
" -- bash -c "\"$tool\" shell run 2>/dev/null"
done <<'EOF_CASES'
none|1|no element Nothing|dump Nothing
past-the-last|1|no element Text -99|dump Text -99
zero|1||dump Text 0
empty-class|1||dump .
EOF_CASES

# --- the pointer --------------------------------------------------------------------

# Sidebar entries by item, by class and text, by type from the last.
fresh pointer
check_stdin select-and-click 1 'current_page "devices"
current_page "readings"
current_page "settings"
no item 9 in Sidebar' 'session admin
click-item Sidebar 2
show current_page
click .sidebar-tooltip[Показания]
show current_page
click Tooltip -1
show current_page
click-item Sidebar 9
' -- run

# Points from the field's left and right edges put the caret at either end
# (10 px a character); a drag from the middle beyond the field selects the
# rest, which Ctrl+C copies; Ctrl+X takes all (the field left empty),
# Ctrl+V puts it back.
fresh field
check_stdin at-drag-clipboard 0 '""
caret=0
caret=30
caret=30 selection=16..30
"qrstuvwxyz0123"
"abcdefghijklmnopqrstuvwxyz0123"
caret=0
caret=30' 'session admin
clipboard
click .search-field
type abcdefghijklmnopqrstuvwxyz0123
click .search-field at 2,20
dump .search-field
click .search-field at -2,20
dump .search-field
drag .search-field .lang-btn
dump .search-field
key ctrl+KeyC
clipboard
key ctrl+KeyA
key ctrl+KeyX
clipboard
dump .search-field
key ctrl+KeyV
dump .search-field
' -- bash -c "\"$tool\" shell run --only header --measurer fixed:10 | sed -E 's/^TextField .* caret=([0-9]+)( selection=[0-9.]+)? .*/caret=\1\2/'"

# Two click steps are two clicks (Ru, Kz, En); a double click is one click
# and then a double click; the right button changes nothing. Leaving the
# window ends the hover.
fresh buttons
check_stdin clicks 0 'lang En
lang Kz
lang Kz
DecoratedBox .lang-btn hovered
DecoratedBox .lang-btn' 'click .lang-btn
click .lang-btn
show lang
set lang "ru"
dclick .lang-btn
show lang
rclick .lang-btn
show lang
dump .lang-btn
hover-out
dump .lang-btn
' -- bash -c "\"$tool\" shell run --only header | grep -E '^(lang|DecoratedBox)'"

# Wheel steps over the theme list: three lines down run to its end, ten
# up back to the top.
fresh wheel
check_stdin wheel 0 'ScrollView - scroll=0,0
ScrollView - scroll=0,603.50024
ScrollView - scroll=0,0' 'click .theme-menu-btn
dump ScrollView
wheel ScrollView -3
tick 1500
dump ScrollView
wheel ScrollView 10
tick 1500
dump ScrollView
' -- bash -c "\"$tool\" shell run --only header | grep '^ScrollView' | sed 's/ content=.*//'"

# --- pickers --------------------------------------------------------------------------

# The login page's saved servers: none chosen shows the placeholder; by
# value, by label (the list wheeled to the 14th of 15); the last entry
# turns to the address field. The segments switch to registration.
fresh pickers
put "$(python3 -c "
import json
print(json.dumps({'servers': [{'id': 's%d' % i, 'name': 'S%d' % i, 'url': 'http://h:%d' % i, 'accounts': []} for i in range(1, 16)]}))")"
check_stdin pick-segment 0 'Dropdown - scroll=0,0 value="http://localhost:20070" placeholder="Выберите сервер"
Dropdown - focused scroll=0,0 value="http://h:2"
Dropdown - focused scroll=0,320 value="http://h:14"
no entry "S2" in Dropdown' 'dump Dropdown
pick Dropdown http://h:2
dump Dropdown
pick Dropdown "S14 (http://h:14)"
dump Dropdown
pick Dropdown S2
' -- bash -c "\"$tool\" shell run --only login | sed 's/ items=\[[^]]*\]//'"
check_stdin pick-new-server 1 'ok
TextField .server-url-field text="" caret=0 scroll=0,0 placeholder="http://localhost:20070"
SegmentedButton .login-segmented value=1 segments=["Вход","Регистрация"]
Button .primary label="Зарегистрироваться"
no segment 2 in SegmentedButton' 'pick Dropdown "Новый сервер..."
settle
dump TextField 1
segment SegmentedButton 1
dump SegmentedButton
dump Button
segment SegmentedButton 2
' -- run --only login
check_stdin pick-kind 1 '' 'pick Button Войти
' -- bash -c "\"$tool\" shell run --only login 2>/dev/null"

# --- dialogs, programs, clock ---------------------------------------------------------

# Nothing in the shell yet opens a file dialog or starts a program: the
# steps take their answers and list nothing. The clock stands still at the
# instant given: a renewed session expires a week after it.
fresh desktop
check_stdin desktop 0 'expires_at 2025-03-08T10:00:00Z' 'dialog open report.xlsx
dialog save cancel
spawned
now 2025-03-01T10:00:00Z
session admin
show expires_at
' -- run
while IFS='|' read -r name step; do
  check_stdin "desktop-$name" 1 '' "$step
" -- bash -c "\"$tool\" shell run 2>/dev/null"
done <<'EOF_CASES'
dialog-kind|dialog print x
dialog-words|dialog open
now-text|now yesterday
now-offset|now 2025-03-01T10:00:00
EOF_CASES

# --- the devices page -------------------------------------------------------------------

# The server again, with six of the demo devices (two of them heating) and
# their readings; the token saved in the old single-server form. The clock
# stands in the readings' month, set before the token check (held back a
# second) asks for that month's statuses. The window is wide enough for the
# whole filter bar.
"$fake" dump-seed | python3 -c '
import json, sys
d = json.load(sys.stdin)
keep = [d["devices"][i] for i in (0, 1, 2, 3, 4, 6)]
ids = {x["id"] for x in keep}
print(json.dumps({"devices": keep, "readings": [r for r in d["readings"] if r["device_id"] in ids]}))' >"$work/seed.json"
stop_fake_server
fake_tmp="$(mktemp -d)"
start_fake_server --seed "$work/seed.json"
devices_run() {
  put "{\"server_url\":\"$url\",\"auth_token\":\"test-token\",\"username\":\"admin\"}"
  fake_ctl fault '{"endpoint":"GET /api/auth/me","delay_ms":1000,"times":1}'
  "$tool" shell run --size 1600x900 "$@"
}
# The whole dump cut to the page's controls, count and card names.
devices_page_lines() {
  devices_run | sed -E '/^window /,/ \.status-bar-version /{/^ *(Chip|Button|Combobox|Dropdown|SegmentedButton|Text \.devices-count|Text \.device-card-name) /!d; s/^ +//}; s/ (caret|scroll|filtered|widths|band|cached)=[^ ]*//g'
}
devices_steps='now 2025-02-28T12:00:00Z
wait session
settle
nav devices 2
settle
'

# First shown: every device, "Все" chosen, the host and port choices of
# the whole list, no chip of a filter; the first card with its badges.
# "Отопление" and a host narrow it to one device; the table shows it.
fresh devices-list
check_stdin devices-list 0 'ok
ok
ok
Chip - selected label="Все"
Chip - label="Отопление" glyph=U+EF55
Chip - label="ХВС" glyph=U+E798
Chip - label="ГВС" glyph=U+EB46
Chip - label="Электричество" glyph=U+EA0B
Chip - label="Автоматика" glyph=U+E064
Button .secondary label="Импорт XLS"
Button .primary label="Добавить"
Combobox - text="" items=["Карат-307","СКС-3","Взлёт ТСРВ-03x","Взлёт ТСРВ-024","Взлёт ТСРВ-026","Взлёт ТСРВ-042","Взлёт ТСРВ-043","Aswega","ВКТ-7","Эргомера-125","КМ-5","Магика","СПТ941","ТВ7","УВР-Т М2","Dravik Automatic"] placeholder="Тип прибора"
Dropdown - value="" items=["Клиент","Сервер"] placeholder="Select..."
Combobox - text="" items=["10.0.0.10","10.0.0.12","10.0.0.14","10.0.0.16",":5001",":5003"] placeholder="IP / Хост"
Combobox - text="" items=["4001","5001","5003"] placeholder="Порт"
Dropdown - value="" items=["Без показаний","Частично считанные","Полностью считанные","Со сбоями"] placeholder="Select..."
Dropdown - value="По имени" items=["По имени","Считанные первые","Несчитанные первые","По сбоям"]
SegmentedButton - value=0 segments=["Карточки","Таблица"]
Text .devices-count text="Приборов: 6"
Text .device-card-name text="ВЗЛЁТ ТСРВ-024 №4"
Text .device-card-name text="КМ-5 №5"
Text .device-card-name text="Карат-307 №2"
Text .device-card-name text="Карат-307 №7"
Text .device-card-name text="СПТ941 №3"
Text .device-card-name text="ТВ7 №1"
Card .device-card
  Column -
    Row -
      Icon .device-card-resource-icon.t-res-cold-water glyph=U+E798
      Text .device-card-name text="ВЗЛЁТ ТСРВ-024 №4"
    Row -
      Icon .t-secondary glyph=U+E1B1
      Text .device-card-info text="ХВС"
    Row -
      Icon .t-secondary glyph=U+EA67
      Text .device-card-info text="SN-100003"
    Row -
      Icon .t-secondary glyph=U+E1B3
      Text .device-card-info text="Тепловой пункт 2"
    Row -
      Icon .t-secondary glyph=U+E894
      Text .device-card-info text=":5003"
    Row -
      Icon .t-secondary glyph=U+E88E
      Text .device-card-status text="—"
    Row .reading-indicators
      DecoratedBox .badge-reading-partial
        Row -
          Icon .badge-reading-icon glyph=U+E8B5
          Text .badge-reading-text text="72/672"
      DecoratedBox .badge-reading-partial
        Row -
          Icon .badge-reading-icon glyph=U+E8DF
          Text .badge-reading-text text="3/28"
      DecoratedBox .badge-reading-empty
        Row -
          Icon .badge-reading-icon glyph=U+E935
          Text .badge-reading-text text="0/1"
      DecoratedBox .badge-reading-error
        Row -
          Icon .badge-reading-icon glyph=U+E002
          Text .badge-reading-text text="2"
Text .devices-count text="Приборов: 2"
Text .devices-count text="Приборов: 1"
Chip - selected label="IP: 10.0.0.12"
TableView - columns=["Название","№ прибора","Расположение","Потребитель","IP","Статус","Последнее отключение"] rows=1
  | СПТ941 №3 | SN-100002 |  |  | 10.0.0.12 | — |  |' "${devices_steps}dump
dump .device-card
click Chip 2
dump \"Text[Приборов: 2]\"
pick Combobox 2 10.0.0.12
dump \"Text[Приборов: 1]\"
dump Chip -1
click SegmentedButton 1 at -10,10
dump TableView
" -- devices_page_lines

# A card opens that device: its crumb after the page's own.
fresh devices-open
check_stdin devices-open 0 'ok
ok
ok
selected_device de000000-0000-4000-8000-000000000004
breadcrumbs 2
  devices "Приборы" U+E1B1 2 -
  devices "ВЗЛЁТ ТСРВ-024 №4 #SN-100003" U+E1B1 2 de000000-0000-4000-8000-000000000004' "${devices_steps}click .device-card
show selected_device breadcrumbs
" -- devices_run

finish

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
# Its cases go here: a seeded server, the saved token, `settle`, the chips,
# the filter bar, the count, the cards and the table.

finish

#!/usr/bin/env bash
# dravik-quorin-inspect shell run, the window side: one part or the whole
# shell laid out headless, driven by pointer and key steps and dumped, each
# run in a private $XDG_CONFIG_HOME against the fake server.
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
export XDG_CACHE_HOME="$work/cache"
run() { "$tool" shell run --log "$work/run.log" "$@"; }
# The dump's lines of the elements whose line holds TEXT (a grep pattern).
lines() { grep -E -- "$1"; }

# The status bar before the first answer of the server: the check stays
# pending while the status request is held back (a minute, far past a slow
# sanitized start; nothing waits for the held answer).
fresh status-bar
"$tool" shell demo-config "$url" >/dev/null
fake_ctl fault '{"endpoint":"GET /api/status","status":200,"delay_ms":60000,"times":1}'
check_stdin status-bar-checking 0 'window 1280x800 fullscreen=false
DecoratedBox .grow
  Reactive -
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
            DecoratedBox .status-dot-checking
            Icon .status-bar-icon glyph=U+E863
            Text .status-bar-text text="Проверка..."
        Divider .status-bar-divider
        Text .status-bar-version text="Версия 0.1.2"' "dump
" -- run --only status-bar
fake_ctl clear-faults

# One part alone at the chosen size, with its rectangles.
fresh stat-card
check_stdin stat-card 0 'window 300x200 fullscreen=false
DecoratedBox .grow 0,0,75.032005,94.2
  Reactive - 0,0,75.032005,94.2
    DecoratedBox .stat-card 0,0,75.032005,94.2
      Column - 10,8,55.032005,78.2
        Icon .stat-icon-blue 10,8,22,22 glyph=U+E1B1
        Text .value 10,36,25.168,28.599998 text="12"
        Text .label 10,70.6,55.032005,15.599999 text="Приборы"' 'dump rects
' -- run --size 300x200 --only stat-card=Приборы,12,U+E1B1,stat-icon-blue

# The header on "readings": home and the page in the trail, the page in the
# history menu; the part follows the session.
fresh header
check_stdin header-readings 0 'Breadcrumb .app-breadcrumb items=["Dashboard","Показания"]
PopupMenu - items=["Показания",|,"Очистить историю"]
Text .account-chip-text text="admin"
Icon .t-secondary glyph=U+E5D0' 'session admin
nav readings 3
dump
' -- bash -c "\"$tool\" shell run --only header | sed 's/^ *//' | grep -E '^(Breadcrumb|PopupMenu - items=\[\"П|Text .account-chip-text|Icon .t-secondary glyph=U\+E5D0)'"

# The rail's entries by permission: five without the three, six with
# journal:read, "admin" the last.
fresh sidebar
while IFS='|' read -r name permissions want; do
  check_stdin "sidebar-$name" 0 "$(printf '%b' "$want")" "session ivan $permissions
dump
" -- bash -c "\"$tool\" shell run --only sidebar | grep -o 'Tooltip .sidebar-tooltip text=\"[^\"]*\"' | sed 's/.*text=//' | paste -sd ' '"
done <<'EOF_CASES'
plain|devices:read|"Dashboard" "Объекты" "Приборы" "Показания" "Расписания" "Настройки"
journal|journal:read|"Dashboard" "Объекты" "Приборы" "Показания" "Расписания" "admin" "Настройки"
EOF_CASES

# The login form without a saved server: its fields and button.
fresh login
check_stdin login-form 0 'TextField .server-url-field text="http://localhost:20070" caret=22 scroll=0,0 placeholder="http://localhost:20070"
TextField - text="" caret=0 scroll=0,0 placeholder="Имя пользователя"
TextField - text="" caret=0 scroll=0,0 placeholder="Пароль"
Button .primary label="Войти"' 'dump
' -- bash -c "\"$tool\" shell run --only login | sed 's/^ *//' | grep -E '^(TextField|Button)'"

# The whole shell: the login page without a session, the frame with one.
fresh frame
check_stdin frame 0 'Button .primary label="Войти"
Sidebar .icon-rail
TopAppBar .app-header
Text .page-title text="Настройки"
DecoratedBox .status-bar' 'dump
session admin
nav settings 5
dump
' -- bash -c "\"$tool\" shell run | sed 's/^ *//' | grep -E '^(Button .primary|TopAppBar|Sidebar|DecoratedBox .status-bar|Text .page-title)'"

# The frame fills the window whatever the routed page measures: the
# content area takes all the space between the header and the status bar,
# the status bar lies along the window's bottom, and the content area's
# centre shows the theme's background; on the dashboard and on settings,
# dark and light (chosen in the header's theme menu).
routed() {  # routed PATH HISTORY INDEX: the lines of one page, from the case's fields
  printf '%s\n' "DecoratedBox .grow 72,50,$area" "DecoratedBox .content-area 72,50,$area" \
    "RouterView - 72,50,$area path=\"$1\" history=$2 index=$3" "DecoratedBox .status-bar 72,$bar,36" "pixel $centre $bg"
}
while IFS='|' read -r size theme area bar centre bg; do
  fresh "frame-fills-$size-$theme"
  steps="session admin"
  [ "$theme" = light ] && steps+=$'\nclick .theme-menu-btn\nclick .theme-item 10'
  check_stdin "frame-fills-$size-$theme" 0 "$(routed dashboard '["dashboard"]' 0; routed settings '["dashboard","settings"]' 1)" \
    "$steps
dump rects
pixel $centre
nav settings 5
dump rects
pixel $centre
" -- bash -c "\"$tool\" shell run --size $size | sed 's/^ *//' |
      awk '/^DecoratedBox \\.content-area /{print prev} /^(DecoratedBox \\.(content-area|status-bar) |RouterView|pixel)/{print} {prev = \$0}'"
done <<'EOF_CASES'
1280x800|dark|1208,714|764,1208|676 407|#313338
1280x800|light|1208,714|764,1208|676 407|#F5F6FA
1024x600|dark|952,514|564,952|548 307|#313338
1024x600|light|952,514|564,952|548 307|#F5F6FA
EOF_CASES

# Pointer and keys. Typing in the search field saves each edit; the
# language button cycles; F11 takes the window to full screen.
fresh header-input
check_stdin header-input 0 'search_query "a"
search_query "ab"
lang Kz
lang En
lang Ru
window 1280x800 fullscreen=true' 'session admin
click .search-field
type a
show search_query
type b
show search_query
click .lang-btn
show lang
click .lang-btn
show lang
click .lang-btn
show lang
key F11
tick 100
dump
' -- bash -c "\"$tool\" shell run --only header | grep -E '^(search_query|lang|window)'"
check settings-after-input 0 '"language": "ru",' -- grep -o '"language": "[a-z]*",' "$XDG_CONFIG_HOME/dravik-quorin/config.json"

# Modifiers held around a key: Ctrl+A selects the field's text, which the
# next character replaces.
fresh key-modifiers
check_stdin key-modifiers 0 'search_query "c"' 'session admin
click .search-field
type ab
key ctrl+KeyA
type c
show search_query
' -- run --only header

# The widgets' own state words: the search field focused by a click, with
# its caret after a key; the pointer moved on, the field keeps the focus
# and the language button is hovered.
fresh field-focus
check_stdin field-focus 0 'TextField .search-field text="" caret=0 scroll=0,0 placeholder="Поиск по имени, адресу, потребителю…"
DecoratedBox .lang-btn
TextField .search-field hovered focused text="ab" caret=1 scroll=0,0 placeholder="Поиск по имени, адресу, потребителю…"
DecoratedBox .lang-btn
TextField .search-field focused text="ab" caret=1 scroll=0,0 placeholder="Поиск по имени, адресу, потребителю…"
DecoratedBox .lang-btn hovered' 'session admin
dump
click .search-field
type ab
key ArrowLeft
dump
move .lang-btn
dump
' -- bash -c "\"$tool\" shell run --only header | sed 's/^ *//' | grep -E '^(TextField|DecoratedBox .lang-btn)'"

# The rail's selected entry follows the page; a click on another entry
# selects it under the pointer.
fresh sidebar-select
check_stdin sidebar-select 0 'ListView - scroll=0,0 selected=[2]
current_page "readings"
ListView - scroll=0,0 hovered=3 selected=[3]
Tooltip .sidebar-tooltip hovered text="Показания"
DecoratedBox .icon-btn-active hovered' 'session ivan devices:read
nav devices 2
dump
click .icon-btn 3
show current_page
dump
' -- bash -c "\"$tool\" shell run --only sidebar | sed 's/^ *//' | grep -E '^(ListView|current_page|.* hovered)'"

# The theme menu's last entry starts below its scrolled list: aiming at it
# scrolls the list, the pointer lands on it and the click chooses it.
fresh theme-scroll
check_stdin theme-scroll 0 'GestureDetector - hovered
DecoratedBox .theme-menu-btn hovered
ScrollView - scroll=0,top
Text .t-text text="Sand Dune"
ScrollView - scroll=0,down
GestureDetector - hovered
DecoratedBox .theme-item hovered
DecoratedBox .grow hovered
Text .t-text text="Sand Dune"
active_theme_id "sand-dune"' 'click .theme-menu-btn
dump
move .theme-item 25
dump
click .theme-item 25
show active_theme_id
' -- bash -c "\"$tool\" shell run --only header | sed -E 's/^ *//; s/^(ScrollView - scroll=0,)0 .*/\1top/; s/^(ScrollView - scroll=0,)[0-9.]+ .*/\1down/' | grep -E '^(ScrollView|.* hovered$|Text .t-text text=\"Sand|active_theme_id)'"

# Two clicks on the scheduler button open and close the panel's flag.
fresh status-clicks
check_stdin status-clicks 0 'scheduler_panel_open true
scheduler_panel_open false' 'click .scheduler-status-btn
show scheduler_panel_open
click .scheduler-status-btn
show scheduler_panel_open
' -- run --only status-bar

# Log-in through the form: leaving the filled password field sends
# nothing, Enter in it logs in.
fresh form-login
"$tool" shell demo-config "$url" >/dev/null
fake_ctl clear-requests
check_stdin form-tab 0 'session none
loading false' 'click TextField 1
type admin
click TextField 2
type admin123
key Tab
pause 300
show session loading
' -- run
check form-tab-no-request 0 0 -- bash -c "\"$fake\" ctl \"$url\" requests | grep -c /api/auth/login; true"
# While the log-in request runs the button is disabled (the pointer on it
# before: hovered).
fake_ctl fault '{"endpoint":"POST /api/auth/login","delay_ms":30000,"times":1}'
check_stdin form-loading 0 'Button .primary hovered label="Войти"
loading true
Button .primary disabled label="Войти"' 'move Button
dump
click TextField 1
type admin
click TextField 2
type admin123
key Enter
show loading
dump
' -- bash -c "\"$tool\" shell run | sed 's/^ *//' | grep -E '^(Button|loading)'"
fake_ctl clear-faults
check_stdin form-enter 0 'ok
session "admin"' 'click TextField 1
type admin
click TextField 2
type admin123
key Enter
wait session
show session
' -- run

# A selector matching nothing fails the run; an unknown key is malformed.
check_stdin click-nothing 1 'no element .nothing 2' 'click .nothing 2
' -- run --only status-bar
check_stdin key-unknown 1 '' 'key Hyper
' -- bash -c "\"$tool\" shell run 2>/dev/null"
check_stdin key-modifier-unknown 1 '' 'key hyper+KeyA
' -- bash -c "\"$tool\" shell run 2>/dev/null"

# The header's trail and menus: the trail of "readings"; three history
# entries newest first, one chosen, then cleared.
fresh history
check_stdin trail-history 0 'dashboard "Dashboard" U+E88A 0 -
readings "Показания" U+E6E1 3 -
PopupMenu - items=["Объекты","Приборы","Показания",|,"Очистить историю"]
current_page "devices"
dashboard "Dashboard" U+E88A 0 -
devices "Приборы" U+E1B1 2 -
breadcrumbs 0
PopupMenu - items=[-"История пуста"]' 'session admin
nav readings 3
trail
nav devices 2
nav facilities 1
dump
select history hist:1
show current_page
trail
select history clear
show breadcrumbs
dump
' -- bash -c "\"$tool\" shell run --only header | sed 's/^ *//' | grep -E '^([a-z]+ \"|breadcrumbs|current_page|PopupMenu - items=\[[^|])'"

# On "devices" with a device selected, the trail ends in "NAME #SERIAL".
fresh trail-device
check_stdin trail-device 0 'ok
ok
dashboard "Dashboard" U+E88A 0 -
devices "Приборы" U+E1B1 2 -
devices "ТВ7 №1 #SN-100000" U+E1B1 2 de000000-0000-4000-8000-000000000001' "login admin admin123 $url
wait session
wait log \"WS подключение\"
nav devices 2
set selected_device \"de000000-0000-4000-8000-000000000001\"
trail
" -- run

# Two servers, the second active with two accounts, the second active:
# headings, plain names, the active one marked; choosing the first server's
# account makes it active and ends the session.
fresh accounts
put() { printf '%s' "$1" > "$XDG_CONFIG_HOME/dravik-quorin/config.json"; }
put '{"servers":[{"id":"s1","name":"One","url":"http://h:1","accounts":[{"id":"a1","username":"ann"}]},{"id":"s2","name":"Two","url":"http://h:2","accounts":[{"id":"b1","username":"bob"},{"id":"b2","username":"eve"}],"active_account_id":"b2"}],"active_server_id":"s2"}'
check_stdin account-menu 0 'PopupMenu - items=[-"⬡ One","ann",-"⬡ Two","bob","● eve",|,"Управление аккаунтами","Выйти"]
active_server_id @1
active_account_id @1.1
session none' 'session eve
dump
select account @1.1
show active_server_id active_account_id session
' -- bash -c "\"$tool\" shell run --only header | sed 's/^ *//' | grep -E '^(PopupMenu - items=\[-\"⬡|active|session)'"
check_stdin select-kind 1 '' 'select theme x
' -- bash -c "\"$tool\" shell run 2>/dev/null"

# The measurer of the texts: each gives the caption its own width ("fixed"
# 10 px a character; none: the element's estimate).
fresh measurer
while IFS='|' read -r name option want; do
  check_stdin "measurer-$name" 0 "$want" 'dump rects
' -- bash -c "\"$tool\" shell run $option --only stat-card=Приборы,12,U+E1B1,c | sed -n 's/^ *Text .label //p'"
done <<'EOF_CASES'
fixed|--measurer fixed:10|10,70.6,70,15.599999 text="Приборы"
none|--measurer none|10,70.6,54.6,15.599999 text="Приборы"
EOF_CASES
font_width="$("$tool" shell run --only stat-card=Приборы,12,U+E1B1,c <<<'dump rects' | sed -n 's/^ *Text .label 10,70.6,\([^,]*\),.*/\1/p')"
check measurer-font-default 0 "$font_width" -- bash -c "\"$tool\" shell run --measurer font --only stat-card=Приборы,12,U+E1B1,c <<<'dump rects' | sed -n 's/^ *Text .label 10,70.6,\([^,]*\),.*/\1/p'"
[ -n "$font_width" ] && [ "$font_width" != 70 ] && [ "$font_width" != 54.6 ] || { echo "FAIL font width $font_width"; failures=$((failures + 1)); }

# Malformed options and steps.
while IFS='|' read -r name options step; do
  check_stdin "usage-$name" 2 "" "$step" -- bash -c "\"$tool\" shell run $options 2>/dev/null"
done <<'EOF_CASES'
size-word|--size big|dump
size-zero|--size 0x800|dump
only-unknown|--only footer|dump
card-fields|--only stat-card=a,b,U+E1B1|dump
card-glyph|--only stat-card=a,b,E1B1,c|dump
measurer|--measurer bogus|dump
EOF_CASES
check_stdin dump-word 1 "" 'dump Text 0
' -- bash -c "\"$tool\" shell run 2>/dev/null"

finish

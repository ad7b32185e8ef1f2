#!/usr/bin/env bash
# dravik-quorin-inspect files: the save and open helpers, with a stub zenity
# first on PATH and no session bus (so no portal).
tool="$1"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat > "$work/bin/zenity" <<'STUB'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$STUB_ARGS"
[ -n "$STUB_PATH" ] && printf '%s\n' "$STUB_PATH"
exit "${STUB_EXIT:-0}"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" STUB_ARGS="$work/args"
answer() { export STUB_PATH="$1" STUB_EXIT="$2"; }

answer "" 1
check_stdin download-cancelled 0 "false" "bytes" -- "$tool" files download "a'b; \$(rm x) \"c\".csv"
check download-arguments 0 "--file-selection
--save
--filename=a'b; \$(rm x) \"c\".csv" -- cat "$work/args"

printf 'a much longer old content' > "$work/out.csv"
answer "$work/out.csv" 0
check_stdin download 0 "true" "new" -- "$tool" files download out.csv
check download-truncates 0 "new" -- cat "$work/out.csv"
answer "$work/out.csv/under-a-file" 0
check_stdin download-unwritable 0 "false" "x" -- "$tool" files download n.csv

printf 'PK\003\004rest' > "$work/Приборы.xlsx"
answer "$work/Приборы.xlsx" 0
check pick 0 'name "Приборы.xlsx"
bytes 8' -- "$tool" files pick "Импорт приборов из Excel (Varmix)" "Excel:xls,xlsx,xml"
check pick-arguments 0 "--file-selection
--title=Импорт приборов из Excel (Varmix)
--file-filter=Excel | *.xls *.xlsx *.xml" -- cat "$work/args"
answer "$work/missing.xls" 0
check pick-unreadable 0 "none" -- "$tool" files pick T
answer "" 1
check pick-cancelled 0 "none" -- "$tool" files pick T
check bad-filter 1 "" -- "$tool" files pick T Excel
check no-subcommand 2 "" -- "$tool" files
finish

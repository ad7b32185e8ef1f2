#!/usr/bin/env bash
# lumbra2-inspect tray: the served menu entries and what clicks post.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin issue-example 0 '1 item "Open" -> Show
2 separator
3 item "Do" -> MenuItem("x")
activate -> ToggleVisibility' $'show Open\nseparator\ncustom x Do\n' -- "$tool" tray menu
check_stdin no-toggle 0 '1 item "Hide window" -> Hide
activate -> nothing' 'hide Hide window' -- "$tool" tray menu --no-toggle
check_stdin custom-exit-id 0 '1 item "Quit" -> Exit
2 item "Выход" -> Exit
activate -> ToggleVisibility' $'custom __lumbra2_tray_exit Quit\nexit Выход' -- "$tool" tray menu
check_stdin no-access-keys 0 '1 item "Save__as" -> MenuItem("save")
activate -> ToggleVisibility' 'custom save Save_as' -- "$tool" tray menu
check_stdin no-items 0 'activate -> ToggleVisibility' '' -- "$tool" tray menu
check_stdin bad-item 1 '' 'open Now' -- "$tool" tray menu
check_stdin custom-without-label 1 '' 'custom x' -- "$tool" tray menu
check usage 2 '' -- "$tool" tray layout

finish

#!/usr/bin/env bash
# lumbra2-inspect window snap: windows snapping to each other and moving in groups.
tool="$1"
. "$(dirname "$0")/testlib.sh"

pair='window main 0 0 300 200
window b 400 0 300 200
move b 305 0
'
check_stdin too-far 0 'main=(0,0) b=(120,0)
groups none' 'window main 0 0 100 100
window b 300 0 100 100
move b 120 0
' -- "$tool" window snap --distance 8
check_stdin snapped-pair 0 'main=(0,0) b=(300,0)
groups [main b]' "$pair" -- "$tool" window snap --distance 8
check_stdin group-follows 0 'main=(10,0) b=(310,0)
groups [main b]' "${pair}move b 310 0
" -- "$tool" window snap --distance 8
check_stdin dragged-away 0 'main=(0,0) b=(500,0)
groups none' "${pair}move b 500 0
" -- "$tool" window snap --distance 8
check_stdin third-joins 0 'main=(0,0) b=(300,0) c=(0,200)
groups [main b c]' "${pair}window c 0 400 300 200
move c 0 206
" -- "$tool" window snap --distance 8
check_stdin no-distance 0 'main=(0,0) b=(305,0)
groups none' "$pair" -- "$tool" window snap

check_stdin unknown-window 1 '' 'window main 0 0 10 10
move x 1 1
' -- "$tool" window snap --distance 8
check_stdin bad-line 1 '' 'window main 0 0 10
' -- "$tool" window snap --distance 8
check usage 2 '' -- "$tool" window snap --distance
check no-subcommand 2 '' -- "$tool" window

finish

#!/usr/bin/env bash
# lumbra2-inspect styled: class lists.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check class-repeated 0 "btn
primary" -- "$tool" styled class $'btn  btn\tprimary'
check class-no-break-space 0 "a
b" -- "$tool" styled class $' a\u00a0b a '
check class-empty 0 "" -- "$tool" styled class ''
check_stdin class-stdin 0 "x" "x" -- "$tool" styled class -
check class-invalid-utf8 1 "" -- "$tool" styled class $'a\xff'
check class-usage 2 "" -- "$tool" styled class

finish

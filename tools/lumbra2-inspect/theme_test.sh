#!/usr/bin/env bash
# lumbra2-inspect theme: the background luminance rule of a theme text.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin catppuccin 0 "dark" '--bg: #1E1E2E;' -- "$tool" theme luminance
check_stdin light 0 "light" ':root { --bg:#F5F6FA; --fg: #111111; }' -- "$tool" theme luminance
check_stdin short-colour 0 "light" '--bg: #fff;' -- "$tool" theme luminance
check_stdin no-bg 0 "light" '--fg: #000000;' -- "$tool" theme luminance
check_stdin alpha-ignored 0 "dark" $'--bg:\t#10101080 ;' -- "$tool" theme luminance
check usage 2 "" -- "$tool" theme luminance extra

finish

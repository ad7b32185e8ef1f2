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

# theme apply: each file into the theme signal of a headless app, one
# before_wait each; the same text again changes nothing.
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
printf -- '--bg: #FAFAFA;' >"$dir/light.zss"
printf -- ':root { --bg: #1E1E2E; }' >"$dir/dark.zss"
printf 'Box { color: #FFFFFF; }' >"$dir/base.zss"
: >"$dir/empty.zss"
check apply-light 0 "1 applied dark=false" -- "$tool" theme apply "$dir/light.zss"
check apply-sequence 0 "1 applied dark=true
2 unchanged dark=true
3 applied dark=false
4 applied dark=false" -- "$tool" theme apply "$dir/dark.zss" "$dir/dark.zss" "$dir/light.zss" "$dir/empty.zss"
check apply-empty-first 0 "1 unchanged dark=false" -- "$tool" theme apply "$dir/empty.zss"
check apply-base 0 "1 applied dark=true" -- "$tool" theme apply --base "$dir/base.zss" "$dir/dark.zss"
check apply-missing 1 "" -- "$tool" theme apply "$dir/none.zss"
check apply-no-files 2 "" -- "$tool" theme apply

finish

#!/usr/bin/env bash
# dravik-quorin-inspect theme: palettes, tables, built-in themes, the theme
# sheet and the base sheet.
tool="$1"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"
sheet_file="$here/../../lib/dravik_quorin/theme_data/base_sheet.zss"

check dark-mid-grey 0 "false" -- "$tool" theme dark-hex "#808080"
check dark-below-mid 0 "true" -- "$tool" theme dark-hex "#7F7F7F"
check dark-two-hashes 0 "true" -- "$tool" theme dark-hex "##000000"
check dark-short 0 "true" -- "$tool" theme dark-hex "#abc"
check dark-no-hash 0 "false" -- "$tool" theme dark-hex "FFFFFF"
check dark-letter 0 "false" -- "$tool" theme dark-hex "#FFÿFFFF"

# Byte for byte: the dark sheet ends with the map block and a line feed,
# the light one with "}".
check palette-dark-head 0 ":root {
    --bg: #313338;" -- bash -c "\"$tool\" theme palette dark | head -n 2"
check palette-dark-end 0 " 7d 0a" -- bash -c "\"$tool\" theme palette dark | tail -c 2 | od -An -tx1"
check palette-dark-filter 0 "MapView {" -- bash -c "\"$tool\" theme palette dark | tail -n 3 | head -n 1"
check palette-light-end 0 "    --res-automation-light: #2E7D32;
}" -- bash -c "\"$tool\" theme palette light | tail -n 2"
check palette-light-no-lf 0 " 7d" -- bash -c "\"$tool\" theme palette light | tail -c 1 | od -An -tx1"
check palette-unknown 2 "" -- "$tool" theme palette grey

check map-lines 0 "39" -- bash -c "\"$tool\" theme map dark | wc -l"
check map-header 0 "header-bg #2B2D31" -- bash -c "\"$tool\" theme map dark | grep '^header-bg '"
check map-light-radius 0 "radius 8" -- bash -c "\"$tool\" theme map light | grep '^radius '"
check keys-first 0 "bg theme.color.bg layout" -- bash -c "\"$tool\" theme keys | head -n 1"
check keys-last 0 "res-automation-light theme.color.res_automation_light res_automation" -- \
  bash -c "\"$tool\" theme keys | tail -n 1"

check builtin-count 0 "25" -- bash -c "\"$tool\" theme builtin | wc -l"
check builtin-rows 0 'rose-pine-dawn "Rosé Pine Dawn" light
material-ocean "Material Ocean" dark' -- bash -c "\"$tool\" theme builtin | sed -n '14,15p'"

check components-head 0 "theme.comp.sidebar U+E1B1 .icon-rail
  background = var(--sidebar-bg) c
  border-color = var(--sidebar-border) c
  width = 72 n" -- bash -c "\"$tool\" theme components | head -n 4"
check components-border 0 "theme.comp.cards U+E871 .stat-card
  background = var(--surface) c
  border-radius = 8 n
  padding = 20 24 t" -- bash -c "\"$tool\" theme components | grep -A3 '^theme.comp.cards U+E871 .stat-card$'"

# A built-in theme's sheet is the palette's own when nothing is recoloured.
check sheet-dravik-dark 0 "same" -- bash -c "cmp -s <(\"$tool\" theme sheet dravik-dark) <(\"$tool\" theme palette dark) && echo same"
check sheet-ocean-dark 0 "MapView {" -- bash -c "\"$tool\" theme sheet material-ocean | grep MapView"
check sheet-unknown 1 "" -- "$tool" theme sheet nope

# User rules: selectors in byte order, properties by name.
check_stdin sheet-rules 0 ":root {
    --bg: #FFFFFF;
}
/* User overrides */
.a {
    color: red;
    width: 4;
}
.b {
    color: blue;
}" '{"theme":{"base":"dark","colors":{"bg":"#FFFFFF"}},"overrides":{"rules":{".b":{"color":"blue"},".c":{},".a":{"width":"4","color":"red"}}}}' \
  -- "$tool" theme sheet -
check_stdin sheet-empty-light 0 ":root {

}" '{"theme":{"base":"light","colors":{}},"overrides":{"rules":{}}}' -- "$tool" theme sheet -
check_stdin sheet-warning 1 ':root {

}
/* User overrides */
.a {
    color: red;;
}
warning 6 UnexpectedToken("Expected identifier", 6)' \
  '{"theme":{"base":"light","colors":{}},"overrides":{"rules":{".a":{"color":"red;"}}}}' -- "$tool" theme sheet -
check_stdin sheet-missing-field 1 'missing field `overrides` at line 1 column 38' \
  '{"theme":{"base":"light","colors":{}}}' -- "$tool" theme sheet -

check base-bytes 0 "same" -- bash -c "cmp -s <(\"$tool\" theme base) \"$sheet_file\" && echo same"
check base-check 0 "rules 471
variables 38" -- "$tool" theme base --check
check no-sub 2 "" -- "$tool" theme
finish

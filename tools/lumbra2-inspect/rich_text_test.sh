#!/usr/bin/env bash
# lumbra2-inspect widget replay with rich text: runs on one line or broken
# between whole runs, their drawing with estimated widths, and a bad style.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# The schedules page's status line: a plain label and a bold value; the
# width does not matter with wrapping off.
status='{"widget":"RichText","name":"r","new":[],"calls":[["text","Active: "],
  ["span","3",{"color":"#F2F3F5","bold":true,"size":13,"underline":false}],["wrap",false],["font_size",13],
  ["line_height",1.4],["color","#949BA4"],["width",60]]}'
printf '%s' "$status" >"$dir/status.json"
check_stdin one-line 0 'RichText r 0,0,70.98,18.199999 lines=0,1
main text 0,2.5999994,62.4,0 0.29613832,0.32777813,0.37123778,1 size=13 weight=400 align=4 "Active: "
main text 62.4,2.5999994,8.58,0 0.8879232,0.8962694,0.9130987,1 size=13 weight=700 align=4 "3"' '' \
  -- "$tool" widget replay --tree "$dir/status.json" --dump --draw

# Wrapping at 60: the 62.4-wide label fills the first line; the underlined
# value goes below, its line one pixel under the text.
printf '%s' "${status/\[\"wrap\",false\],/}" | sed 's/"underline":false/"underline":true/' >"$dir/wrapped.json"
check_stdin wrapped 0 'RichText r 0,0,60,36.399998 lines=0|1
main text 0,2.5999994,62.4,0 0.29613832,0.32777813,0.37123778,1 size=13 weight=400 align=4 "Active: "
main text 0,20.8,8.58,0 0.8879232,0.8962694,0.9130987,1 size=13 weight=700 align=4 "3"
main rect 0,34.8,8.58,1 0.8879232,0.8962694,0.9130987,1' '' \
  -- "$tool" widget replay --tree "$dir/wrapped.json" --dump --draw

# No runs: one empty line's height across the window; with a measurer of
# 10 px a character, "ab" and "cde" fill 50 of a 40-wide box: two lines.
check_stdin empty 0 'RichText r 0,0,200,19.6 lines=-' '' -- "$tool" widget replay --size 200x100 \
  --tree <(printf '%s' '{"widget":"RichText","name":"r"}') --dump
check_stdin measured 0 'RichText r 0,0,40,39.2 lines=0|1' '' -- "$tool" widget replay --measurer fixed:10 \
  --tree <(printf '%s' '{"widget":"RichText","name":"r","calls":[["text","ab"],["text","cde"],["width",40]]}') --dump

check_stdin bad-style 1 '' '' -- "$tool" widget replay \
  --tree <(printf '%s' '{"widget":"RichText","name":"r","calls":[["span","3",{"colour":"#F2F3F5"}]]}')
check_stdin bad-colour 1 '' '' -- "$tool" widget replay \
  --tree <(printf '%s' '{"widget":"RichText","name":"r","calls":[["color","red"]]}')

finish

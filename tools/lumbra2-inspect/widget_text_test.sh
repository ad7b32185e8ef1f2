#!/usr/bin/env bash
# lumbra2-inspect widget replay with the text inputs: typing, selection,
# clipboard and input-method lines into a TextField and a MultilineTextEdit,
# their state words in --dump and the field's drawing.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}
click=$'0 move 10 20\n1 press left\n2 release left\n'

tree form '{"widget":"Column","name":"col","children":[
  {"widget":"TextField","name":"f","new":["hello"],"calls":[["placeholder","Name"],["password",false],
    ["read_only",false],["disabled",false],["width",300],["prefix_icon","\ue8b6"],
    ["suffix",{"type":"box","name":"sx","size":[10,10]}],["on_change"],["on_submit"]]},
  {"widget":"MultilineTextEdit","name":"e","new":["a\nb"],"calls":[["placeholder","…"],["min_rows",3],
    ["max_rows",6],["read_only",true],["line_numbers",true],["word_wrap",false],["auto_height",false],
    ["submit_on_enter",false],["on_change"],["on_submit"]]}]}'
# Select all, type over it, Enter submits; Tab moves the focus on, and the
# field submits again as it loses it.
check_stdin field-type-submit 0 'f: on_change "a"
f: on_change "ab"
f: on_submit "ab"
f: on_submit "ab"
Column col 0,0,1280,116
  TextField f 0,0,300,40 hovered text="ab" caret=2 scroll=0,0
  MultilineTextEdit e 0,40,1280,76 focused text="a\nb" caret=3 lines=2 rows=2 scroll_row=0' \
  "$click"$'3 mods ctrl\n4 key KeyA down\n5 mods\n6 text "ab"\n7 key Enter down\n8 key Tab down' \
  -- "$tool" widget replay --tree "$dir/form.json" --dump

# Without submit on focus loss only Enter submits: Tab away sends nothing more.
tree enter-only '{"widget":"Column","name":"col","children":[
  {"widget":"TextField","name":"f","new":["v"],"calls":[["width",300],["submit_on_focus_loss",false],["on_submit"]]},
  {"widget":"TextField","name":"g","new":[""],"calls":[["width",300]]}]}'
check_stdin field-enter-only 0 'f: on_submit "v"
Column col 0,0,300,80
  TextField f 0,0,300,40 hovered text="v" caret=0 scroll=0,0
  TextField g 0,40,300,40 focused text="" caret=0 scroll=0,0' \
  "$click"$'3 key Enter down\n4 key Tab down' \
  -- "$tool" widget replay --tree "$dir/enter-only.json" --dump

tree field '{"widget":"TextField","name":"f","new":["hello"],"calls":[["width",300],["prefix_icon","\ue8b6"],["on_change"]]}'
check_stdin field-shift-select 0 'TextField f 0,0,300,40 hovered focused text="hello" caret=2 selection=0..2 scroll=0,0' \
  "$click"$'3 mods shift\n4 key ArrowRight down\n5 key ArrowRight down' \
  -- "$tool" widget replay --tree "$dir/field.json" --dump
# A paste loses its tab and control characters; the composition is shown,
# not taken into the text.
check_stdin field-paste-preedit 0 'f: on_change "helloabcd"
clipboard "a\tb\u{7}c\u{9b}d"
TextField f 0,0,300,40 hovered focused text="helloabcd" caret=9 composition="xy" scroll=0,0' \
  "$click"$'3 key End down\n4 mods ctrl\n5 key KeyV down\n6 mods\n7 preedit "xy"' \
  -- "$tool" widget replay --tree "$dir/field.json" --dump --clipboard $'a\tb\x07c\xc2\x9bd'
# A commit is filtered too; the text starts 34 px in, after the 16 px icon;
# the focused border is the accent mixed 30 % toward the plain border.
check_stdin field-commit-draw 0 'f: on_change "Zhello"
main rect 0,0,300,40 1,1,1,1 r=6,6,6,6 border=2 0.22189361,0.3558758,0.85762024,1
main transform 1,0,0,1,12,12
main text 0,0,16,16 0.002731743,0.004024717,0.00699541,0.6 size=12 weight=400 align=5 "\u{e8b6}"
main pop_transform
main clip 34,0,254,40
main text 34,11,inf,18 0.038204364,0.052860655,0.082282715,1 size=14 weight=400 align=4 "Zhello"
main TextCursor 0.043735027,0.22322798,0.92158204,1 1 - "Zhello" 34 10 20 14 400
main pop_clip' \
  "$click"$'3 commit "Z\t"' \
  -- "$tool" widget replay --tree "$dir/field.json" --draw --measurer fixed:10
# A password field copies nothing.
check_stdin field-password-copy 0 'clipboard "kept"
TextField p 0,0,1280,40 hovered focused text="secret" caret=6 selection=0..6 scroll=0,0' \
  "$click"$'3 mods ctrl\n4 key KeyA down\n5 key KeyC down' \
  -- "$tool" widget replay --tree <(printf '%s' '{"widget":"TextField","name":"p","new":["secret"],"calls":[["password",true]]}') \
  --dump --clipboard kept

tree editor '{"widget":"MultilineTextEdit","name":"e","new":["one\ntwo"],"calls":[["min_rows",3],["line_numbers",true],["on_change"],["on_submit"]]}'
editor_click=$'0 move 100 40\n1 press left\n2 release left\n'
# Enter adds a line; Ctrl+A, Ctrl+C copies the whole text.
check_stdin editor-enter-copy 0 'e: on_change "one\ntwo\n"
e: on_change "one\ntwo\n3"
clipboard "one\ntwo\n3"
MultilineTextEdit e 0,0,1280,720 focused text="one\ntwo\n3" caret=9 selection=0..9 lines=3 rows=3 scroll_row=0' \
  "$editor_click"$'3 key End down\n4 key Enter down\n5 text "3"\n6 mods ctrl\n7 key KeyA down\n8 key KeyC down' \
  -- "$tool" widget replay --tree "$dir/editor.json" --dump --clipboard old --measurer fixed:10
# A paste keeps line feeds and tabs, nothing else of the controls.
check_stdin editor-paste 0 'e: on_change "one\ntwox\ny\tz"
clipboard "x\r\ny\tz\u{1b}"
MultilineTextEdit e 0,0,1280,720 focused text="one\ntwox\ny\tz" caret=12 lines=3 rows=3 scroll_row=0' \
  "$editor_click"$'3 mods ctrl\n4 key KeyV down' \
  -- "$tool" widget replay --tree "$dir/editor.json" --dump --clipboard $'x\r\ny\tz\x1b'

check_stdin icon-form 0 'Icon i 0,0,24,24' '' \
  -- "$tool" widget replay --tree <(printf '%s' '{"widget":"Icon","name":"i","new":["\ue8b6"]}') --dump
finish

#!/usr/bin/env bash
# lumbra2-inspect text: measuring, hit testing, advances, shaping and fonts.
tool="$1"
. "$(dirname "$0")/testlib.sh"
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# DejaVu Sans: "A" is 1401 and "B" 1405 units of 2048 per em.
check measure 0 "21.921875" -- "$tool" text measure --font "$sans" --size 16 'AB'
check measure-scaled 0 "21.921875" -- "$tool" text measure --font "$sans" --scale 2 --size 16 'AB'
check measure-truncated-size 0 "$("$tool" text measure --font "$sans" --size 13 'AB')" -- \
  "$tool" text measure --font "$sans" --size 13.9 'AB'
check_stdin measure-stdin 0 "21.921875" "AB" -- "$tool" text measure --font "$sans" --size 16 -
check measure-invalid-utf8 1 "" -- "$tool" text measure --font "$sans" --size 16 $'a\xff'
check measure-no-size 2 "" -- "$tool" text measure --font "$sans" 'AB'
check measure-missing-font 1 "" -- "$tool" text measure --font /nonexistent.ttf --size 16 'AB'

# The caret moves past a character once x reaches its midpoint (5.47265625).
check hit-before 0 "0" -- "$tool" text hit --font "$sans" --size 16 'AB' 5.47
check hit-after 0 "1" -- "$tool" text hit --font "$sans" --size 16 'AB' 5.48
check hit-far 0 "2" -- "$tool" text hit --font "$sans" --size 16 'AB' 500

check advances 0 "U+0041 10.9453125
U+0436 14.4140625
U+0020 5.0859375" -- "$tool" text advances --font "$sans" --px 16 'Aж '

# "cd" moves to the second line, 1.3 x 16 lower; the space has no bitmap.
check shape-wrap 0 "0 7 9 10 9.8046875 mask
10.8046875 3 9 14 10.15625 mask
0 27.8 8 10 8.796875 mask
8.796875 23.8 9 14 10.15625 mask" -- "$tool" text shape --font "$sans" --px 16 --width 30 'ab cd'
check shape-spacing 0 "0 7 9 10 9.8046875 mask
13.8046875 3 9 14 10.15625 mask" -- "$tool" text shape --font "$sans" --px 16 --spacing 3 'ab'
# An em dash wider than the atlas keeps its advance but draws nothing (the
# warning about it is silenced here).
check shape-oversized 0 "" -- env SPDLOG_LEVEL=off "$tool" text shape --font "$sans" --px 3000 '—'
check advances-oversized 0 "U+2014 3000" -- env SPDLOG_LEVEL=off "$tool" text advances --font "$sans" --px 3000 '—'

# The ink of "ab" starts 3 px below the pen's line top ("b"): left and top
# alignment lifts the run by 3; the shadow's quads come first.
check emit-top-left 0 "quad 12 26 9 10
quad 22.804688 22 9 14
quad 10 24 9 10
quad 20.804688 20 9 14
rect 10 33 19.804688 1.1199989" -- \
  "$tool" text emit --font "$sans" --size 16 --box 10,20,200,40 --align left,top --decoration underline --shadow 2,2 'ab'
check emit-centered 0 "quad 90.09766 17 9 10
quad 100.90234 13 9 14" -- "$tool" text emit --font "$sans" --size 16 --box 0,0,200,40 --align center,center 'ab'
check emit-scaled 0 "quad 0.5 7 8 9.5" -- "$tool" text emit --font "$sans" --size 16 --scale 2 'a'
# Selection first, then the text, then the caret.
check emit-cursor-selection 0 "rect 0 0 19.960938 20.8
quad 0 7 9 10
quad 10.8046875 3 9 14
rect 9.8046875 0 1.5 20.8" -- "$tool" text emit --font "$sans" --size 16 --cursor 1 --selection 0,2 'ab'
check emit-cursor-off-boundary 1 "" -- "$tool" text emit --font "$sans" --size 16 --cursor 1 'ж'
check emit-selection-past-end 1 "" -- "$tool" text emit --font "$sans" --size 16 --selection 0,9 'ab'
check emit-bad-align 1 "" -- "$tool" text emit --font "$sans" --size 16 --align middle,top 'ab'
check emit-no-size 2 "" -- "$tool" text emit --font "$sans" 'ab'

check words-cyrillic 0 "0 12" -- "$tool" text words 'привет мир' 3
check words-hyphen 0 "0 3" -- "$tool" text words 'non-stop' 1
check words-past-end 0 "11 12" -- "$tool" text words 'foo_bar1 baz' 20
check words-empty 0 "0 0" -- "$tool" text words '' 0
check words-bad-pos 1 "" -- "$tool" text words 'abc' x

check transform-capitalize 0 "1St Place" -- "$tool" text transform capitalize '1st place'
check transform-hyphen 0 "Non-stop" -- "$tool" text transform capitalize 'non-stop'
check transform-upper 0 "STRASSE" -- "$tool" text transform uppercase 'straße'
check transform-lower 0 "привет" -- "$tool" text transform lowercase 'ПРИВЕТ'
check transform-unknown 2 "" -- "$tool" text transform shout 'x'

five=$'a\nb\nc\nd\ne'
check ellipsize-lines 0 "a
b…" -- "$tool" text ellipsize --lines 2 --width 100 --measurer fixed:8 "$five"
check ellipsize-no-measurer 0 "a
b" -- "$tool" text ellipsize --lines 2 --width 100 "$five"
check ellipsize-mid-word 0 "hell…" -- "$tool" text ellipsize --lines 1 --width 40 --measurer fixed:8 'hello world'
check ellipsize-only 0 "…" -- "$tool" text ellipsize --lines 1 --width 8 --measurer fixed:8 'hello'
check ellipsize-font 0 "AB…" -- "$tool" text ellipsize --lines 1 --width 40 --measurer "font:$sans" 'ABCD'
check ellipsize-bad-width 1 "" -- "$tool" text ellipsize --lines 1 --width 0 'x'
check truncate 0 "a
b" -- "$tool" text truncate --lines 2 "$five"
check truncate-short 0 "ab" -- "$tool" text truncate --lines 3 'ab'
check truncate-zero 1 "" -- "$tool" text truncate --lines 0 'ab'

check layout-example 0 "40x13 lines=1" -- "$tool" text layout --measurer fixed:8 --size 10 --max 1000x500 'ab cd'
check layout-wraps 0 "24x26 lines=2" -- "$tool" text layout --measurer fixed:8 --size 10 --max 24xinf 'ab cd'
check layout-clamp 0 "18x26 lines=2" -- "$tool" text layout --measurer fixed:2 --size 10 --max-lines 2 "$five"
check layout-padding 0 "26x36.8 lines=1" -- \
  "$tool" text layout --measurer fixed:8 --prop padding-top=8px --prop padding-left=2 --max 100x100 'ab'
check layout-aligned-fills 0 "100x100 lines=1" -- \
  "$tool" text layout --measurer fixed:8 --prop text-align=center --max 100x100 'ab'
check layout-font 0 "21.921875x20.8 lines=1" -- "$tool" text layout --measurer "font:$sans" --size 16 'AB'
check layout-bad-max 1 "" -- "$tool" text layout --max 10 'ab'
check layout-bad-measurer 1 "" -- "$tool" text layout --measurer ruler 'ab'

check fonts-emoji 0 "emoji /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf 0" -- \
  bash -c "\"\$0\" text fonts | grep '^emoji'" "$tool"

finish

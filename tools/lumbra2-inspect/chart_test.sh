#!/usr/bin/env bash
# lumbra2-inspect chart: palette entries, the text width estimate, a
# legend row with a hidden entry and one wider than its area, and a series
# animation script; refused input.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check palette 0 '#5470c6
#5470c6
#ee6666' -- "$tool" chart palette 0 10 13
check width-latin 0 '18' -- "$tool" chart text-width 10 abc
check width-cyrillic 0 '12' -- "$tool" chart text-width 10 Дж

# Centred: 70 px of entries in 200; the hidden entry's swatch at 0.3, its
# text at 0.4; a missing colour is #888888.
check legend 0 'main rect 65,6,8,8 0.2462014,0.2462014,0.2462014,1 r=4,4,4,4
main text 77,5,12,12 0,0,0,1 size=10 weight=400 align=4 "ab"
main rect 105,6,8,8 1,0,0,0.3 r=4,4,4,4
main text 117,5,18,12 0,0,0,0.4 size=10 weight=400 align=4 "cde"
hit 65,4,28,16
hit 105,4,34,16' -- "$tool" chart legend --area 0,0,200,20 --size 10 --text '#000000' ab 'cde:0:#ff0000'
# Wider than its area: from the left edge, past the right one.
check legend-wide 0 'main rect 10,6,8,8 0.2462014,0.2462014,0.2462014,1 r=4,4,4,4
main text 22,5,72,12 0,0,0,1 size=10 weight=400 align=4 "a long label"
hit 10,4,88,16' -- "$tool" chart legend --area 10,0,20,20 --size 10 --text '#000000' 'a long label'

check_stdin entrance 0 'moved=true progress=0.5 eased=0.875 visibility=[1] hover=0 tooltip=0
moved=true progress=1 eased=1 visibility=[1] hover=0 tooltip=0
moved=false progress=1 eased=1 visibility=[1] hover=0 tooltip=0' $'tick 0.1\nstart\ntick 0.4\ntick 0.4\ntick 0.1' \
  -- sh -c "'$tool' chart animate | tail -n 3"
check_stdin not-started 0 'moved=false progress=0 eased=0 visibility=[1] hover=0 tooltip=0' 'tick 0.4' \
  -- "$tool" chart animate --duration 0.8
# Hidden, then hovered: visibility falls at 6 a second, the hover and
# tooltip amounts rise at 1.5 and 2 times that.
check_stdin series 0 'moved=true progress=0 eased=0 visibility=[1,0.7] hover=0 tooltip=0
moved=true progress=0 eased=0 visibility=[1,0.39999998] hover=0.45000002 tooltip=0.6
moved=true progress=0 eased=0 visibility=[1,0] hover=0 tooltip=0' \
  $'count 2\nhide 1\ntick 0.05\nhover 0\ntick 0.05\nunhover\ntick 1' -- "$tool" chart animate --speed 6

check bad-index 1 '' -- "$tool" chart palette x
check bad-sub 2 '' -- "$tool" chart nope
check_stdin bad-line 1 '' 'jump' -- "$tool" chart animate
check bad-area 1 '' -- "$tool" chart legend --area 1,2 --size 10 --text '#000000' a

finish

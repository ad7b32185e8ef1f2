#!/usr/bin/env bash
# lumbra2-inspect zss: colour, value, expansion, origin, text-shadow and
# easing readers, with the exact printed forms.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check color-short 0 "170,187,204,255" -- "$tool" zss color '#AbC'
check color-rgba-neg 0 "1,2,3,0" -- "$tool" zss color 'rgba(1,2,3,-1)'
check color-lighten 0 "127,127,127,255" -- "$tool" zss color 'lighten(#000000, 0.5)'
check color-nan-alpha 0 "none" -- "$tool" zss color 'rgba(1,2,3,nan)'
check color-linear-dark 0 "0.00303527,1,0,0.2" -- "$tool" zss color --linear 'rgba(10,255,0,0.2)'
check_stdin color-stdin 0 "255,255,255,255" "white
" -- "$tool" zss color

check value-percent 0 "Length(50,%)" -- "$tool" zss value 50%
check value-rem 0 "Length(0.5,rem)" -- "$tool" zss value .5rem
check value-neg-em 0 "Length(-0.5,em)" -- "$tool" zss value -- -0.5em
check value-spaced 0 'String("10 px")' -- "$tool" zss value '10 px'
check value-number 0 "Number(1000)" -- "$tool" zss value 1e3
check value-nan 0 'String("nan")' -- "$tool" zss value nan
check value-inf 0 'String("inf")' -- "$tool" zss value inf
check value-overflow 0 'String("1e39")' -- "$tool" zss value 1e39
check value-var 0 'Var("--accent")' -- "$tool" zss value 'var( --accent )'
check value-var-bare 1 'InvalidValue("var()", "Expected --variable", 1)' -- "$tool" zss value 'var(accent)'
check value-var-empty 1 'UnexpectedToken("Expected identifier", 1)' -- "$tool" zss value 'var(--)'
check value-var-fallback 1 "UnexpectedToken(\"Expected ')', got Some(',')\", 1)" -- "$tool" zss value 'var(--a, red)'
check value-empty 1 'InvalidValue("empty", "value expected", 1)' -- "$tool" zss value ';'
check value-keyword 0 "Inherit" -- "$tool" zss value inherit
check value-quote 0 'String("a\"b\\c")' -- "$tool" zss value 'a"b\c'
check value-conic 0 "Gradient(Conic, 24, 90, 0.25, 0.75, [(1,0,0,1)@-, (0,0,1,1)@-])" -- \
  "$tool" zss value 'conic-gradient(from 90deg at 25% 75%, red, blue)'
check value-not-gradient 0 'String("linear-gradient(red, nocolor)")' -- "$tool" zss value 'linear-gradient(red, nocolor)'
# A dark stop channel decodes on the linear segment of the sRGB curve.
check value-dark-stop 0 "Gradient(Linear, 180, [(0.00303527,0,0,1)@0, (1,1,1,1)@-])" -- \
  "$tool" zss value 'linear-gradient(#0a0000 0%, white)'

check expand-radius 0 "border-bottom-left-radius Number(0)
border-bottom-right-radius Length(8,px)
border-top-left-radius Length(8,px)
border-top-right-radius Number(0)" -- "$tool" zss expand border-radius '8px 0'
check expand-border 0 "border-bottom-width Length(2,px)
border-color Color(255,0,0,255)
border-left-width Length(2,px)
border-right-width Length(2,px)
border-top-width Length(2,px)" -- "$tool" zss expand border '2px red'
check expand-scale 0 "scale-x Number(2)
scale-y Number(3)" -- "$tool" zss expand transform 'scale(2, 3)'
check expand-translate-percent 0 'transform String("translate(50%)")' -- "$tool" zss expand transform 'translate(50%)'
check expand-none 0 "(empty)" -- "$tool" zss expand transform none
check expand-error 1 'InvalidValue("empty", "value expected", 1)' -- "$tool" zss expand margin ''

check origin-corner 0 "Fraction(1) Fraction(0)" -- "$tool" zss origin 'top right'
check origin-center-left 0 "Fraction(0) Fraction(0.5)" -- "$tool" zss origin 'center left'
check origin-px-left 0 "Fraction(0) Px(10)" -- "$tool" zss origin '10px left'
check origin-none 0 "none" -- "$tool" zss origin 'left right'

check shadow-text 0 "0 1 2 0,0,0,0.2" -- "$tool" zss text-shadow '0 1 2 rgba(0, 0, 0, 0.2)'
check shadow-text-px 0 "none" -- "$tool" zss text-shadow '1px 2px'
check shadow-text-default 0 "1 2 0 0,0,0,0.5" -- "$tool" zss text-shadow '1 2'

check ease-kind 0 "EaseInQuart
0.5 0.0625" -- "$tool" zss ease EaseInQuart 0.5
check ease-bezier 0 "CubicBezier(0.42,0,1,1)
0 0
1 1" -- "$tool" zss ease 'CubicBezier(0.42,0,1,1)' 0 1
check ease-steps-end 0 "Steps(2)
1 1" -- "$tool" zss ease 'Steps(2)' 1
check ease-steps3-end 0 "Steps(3)
1 1" -- "$tool" zss ease 'Steps(3)' 1
check ease-back-clamped 0 "EaseOutBack
2 1" -- "$tool" zss ease EaseOutBack 2
check ease-name-case 0 "CubicBezier(0.25,0.1,0.25,1)" -- "$tool" zss ease Ease-In
check ease-name 0 "EaseInOutBounce" -- "$tool" zss ease ease-in-out-bounce
check ease-bad-t 1 "" -- "$tool" zss ease linear x

check usage 2 "" -- "$tool" zss
check usage-unknown 2 "" -- "$tool" zss colour red
check usage-option 2 "" -- "$tool" zss value --linear red

finish

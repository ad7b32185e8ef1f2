#!/usr/bin/env bash
# lumbra2-inspect paint: hex colours, gradients, shadows and filters.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check hex-alpha 0 "0,0,0,0.5019608" -- "$tool" paint hex '#00000080'
check hex-signs 0 "0,0,0,1" -- "$tool" paint hex '#+f+f+f'
check hex-short 0 "1,0,0,1" -- "$tool" paint hex '#fff'

check gradient-linear 0 "Gradient(Linear, 90, [(0.00303527,0,0,1)@-, (0,0,1,1)@0.75])
stops (0.00303527,0,0,1)@0 (0,0,1,1)@0.75
sample 0 0.00303527,0,0,1
sample 1 0,0,1,1" -- "$tool" paint gradient 'linear-gradient(to right, #0a0000, blue 75%)' 0 1
check gradient-runs 0 "Gradient(Linear, 180, [(1,0,0,1)@-, (1,0,0,1)@-, (0,0,1,1)@0.5, (0,0,1,1)@-])
stops (1,0,0,1)@0 (1,0,0,1)@0.25 (0,0,1,1)@0.5 (0,0,1,1)@1" -- \
  "$tool" paint gradient 'linear-gradient(red, red, blue 50%, blue)'
check gradient-radial 0 "Gradient(Radial, 24, Circle, 1, 0, [(1,0,0,1)@-, (0,0,1,1)@-])
stops (1,0,0,1)@0 (0,0,1,1)@1" -- "$tool" paint gradient 'radial-gradient(circle at top right, red, blue)'
check gradient-none 0 "none" -- "$tool" paint gradient 'linear-gradient(red)'

check shadow-list 0 "0 2 8 0 outset 0,0,0,0.15
1 2 3 4 inset 1,0,0,1" -- "$tool" paint shadow '0 2px 8px rgba(0, 0, 0, 0.15), inset #ff0000 1 2 3 4 5'
check shadow-one-number 0 "none" -- "$tool" paint shadow 'inset 2px #000000'

check filter-sepia 0 "Sepia(0.5) -> Sepia(0.5) identity=no post=1 params=0,0,0,0 intensity=0.5 params2=0,0,0,0" -- \
  "$tool" paint filter 'sepia(50%)'
check filter-chain 0 "HueRotate(90) -> HsbAdjust(0.25,1,1) identity=no post=3 params=0.25,1,1,0 intensity=1 params2=0,0,0,0
Bulge(-0.3) -> Bulge(-0.3,0.5) identity=no post=16 params=0.5,0.5,-0.3,0.5 intensity=1 params2=0,0,0,0
Brightness(1.0005) -> Brightness(1.0005) identity=yes post=4 params=0,0,0,0 intensity=1.0005 params2=0,0,0,0
Blur(4) -> Blur(4) identity=no post=none" -- \
  "$tool" paint filter 'hue-rotate(90deg) pinch(0.3) wave(3) brightness(1.0005) none blur( 4 px )'
check filter-crt 0 "Crt(0.7) -> Crt(2,0.7) identity=no post=9 params=2,0,0,0 intensity=0.7 params2=0,0,0,0" -- \
  "$tool" paint filter 'crt(0.7)'
check filter-empty 0 "(empty)" -- "$tool" paint filter 'Blur(4px) wave(3)'

check lerp-longer 0 "Blur(6)
Sepia(0.5)" -- "$tool" paint filter-lerp 'blur(4px)' 'blur(8px) sepia(1)' 0.5
check lerp-switch 0 "Blur(4)" -- "$tool" paint filter-lerp 'blur(4px)' 'sepia(1)' 0.4
check lerp-overshoot 0 "Brightness(2.5)" -- "$tool" paint filter-lerp '' 'brightness(2)' 1.5
check lerp-bad-t 1 "" -- "$tool" paint filter-lerp '' '' x

check usage 2 "" -- "$tool" paint
check usage-args 2 "" -- "$tool" paint hex

finish

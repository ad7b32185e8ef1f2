#!/usr/bin/env bash
# lumbra2-inspect style transition and keyframes: an element's transitions
# between styles and its keyframe animation, sampled over time.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check transition-colour-opacity 0 "0 background-color 1,0,0,1
0 opacity 0
0.5 background-color 0.5,0,0.5,1
0.5 opacity 0.5
1 background-color done
1 opacity done" -- "$tool" style transition --from 'opacity: 0; background: red' \
  --to 'opacity: 1; background: blue; transition: all 1s linear' --at 0,0.5,1
# A transparent start fades in with the end's hue.
check transition-fade-in 0 "0.5 background-color 0,0,1,0.5" -- "$tool" style transition \
  --from 'background: rgba(255, 0, 0, 0)' --to 'background: #0000ff; transition: background 1s linear' --at 0.5
# Retargeting at 40 % goes on from where it stands, with the full duration.
check transition-retarget 0 "0.4 opacity 4
0.9 opacity 2
1.4 opacity done" -- "$tool" style transition --from 'opacity: 0' \
  --to 'opacity: 10; transition: opacity 1s linear' --then 0.4 'opacity: 0' --at 0.4,0.9,1.4
# Values the new style drops go to their defaults.
check transition-defaults 0 "0.5 box-shadow Shadows[0 1 2 0 outset 0,0,0,0.5]
0.5 filter FilterChain[Blur(2)]" -- "$tool" style transition \
  --from 'box-shadow: 0 2px 4px #000000; filter: blur(4px)' --to 'transition: all 1s linear' --at 0.5
# A duration that is not a finite number is the default 0.2 s.
check transition-nan 0 "0.1 opacity 0.5
0.2 opacity done" -- "$tool" style transition --from 'opacity: 0' \
  --to 'opacity: 1; transition: opacity nan linear' --at 0.1,0.2
check transition-no-spec 0 "no transitions" -- "$tool" style transition --from 'color: red' --to 'color: blue' --at 0
check transition-bad-decls 1 "" -- "$tool" style transition --from 'opacity:' --to 'opacity: 1' --at 0
check transition-times-order 1 "" -- "$tool" style transition --from 'opacity: 0' --to 'opacity: 1' --at 1,0
check transition-usage 2 "" -- "$tool" style transition --from 'opacity: 0' --at 0

fade='@keyframes fade { from { opacity: 0; } to { opacity: 1; } }'
check_stdin keyframes-alternate 0 "animation fade duration=1 easing=Linear count=2 delay=0 direction=alternate fill=none play=running
1 running
1 opacity 1
1.25 running
1.25 opacity 0.75
2 finished" "$fade" -- "$tool" style keyframes --decls 'animation: fade 1s linear 2 alternate' --at 1,1.25,2
# One curve spans all steps: q = 0.25 lies halfway between 0 and 50 %.
check_stdin keyframes-eased-steps 0 "animation blink duration=1 easing=EaseInQuad count=1 delay=0 direction=normal fill=none play=running
0.5 running
0.5 opacity 0.5" '@keyframes blink { from { opacity: 0; } 50% { opacity: 1; } to { opacity: 0; } }' -- \
  "$tool" style keyframes --decls 'animation: blink 1s; animation-timing-function: ease-in-quad' --at 0.5
check_stdin keyframes-delay-backwards 0 "animation fade duration=2 easing=CubicBezier(0.25,0.1,0.25,1) count=infinite delay=0.5 direction=reverse fill=backwards play=running
0 running
0 opacity 1
1.5 running
1.5 opacity 0.8024034" "$fade" -- "$tool" style keyframes \
  --decls 'animation: fade 2s ease infinite reverse 500ms backwards; animation-timing-function: linear-ish' --at 0,1.5
check_stdin keyframes-missing 0 "no animation" "$fade" -- "$tool" style keyframes --decls 'animation: pulse 1s' --at 0
check_stdin keyframes-warning 1 "warning 1 UnclosedBlock(\"x\", 1)
no animation" 'x {' -- "$tool" style keyframes --decls 'animation: fade 1s' --at 0
check_stdin keyframes-usage 2 "" "" -- "$tool" style keyframes --at 0

finish

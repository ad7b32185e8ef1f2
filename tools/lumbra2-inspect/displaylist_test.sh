# lumbra2-inspect displaylist: draw scripts built into a display list and batched.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin clip-and-rect 0 "stats 2 0 1024
cmd 0 main PushClip rect=5.5,0,20,10 -> 5,0,21,10/0,0,0,0
cmd 1 main RoundedRect clip=5,0,21,10/0,0,0,0
op 0 Draw Rect tex=none clip=5,0,21,10/0,0,0,0 v=4 i=6
draws 1 vertices 4 indices 6 lines 0" 'clip 5.5 0 20 10
rect 0 0 10 10 #ff0000
' -- "$tool" displaylist --commands

# Rect before image within a group; the shadow flushes; effects bracket draws.
check_stdin groups-and-effects 0 "stats 9 0 1024
op 0 BeginEffect Blur(4) bounds=0,0,200,100
op 1 Draw Rect tex=none clip=none v=8 i=12
op 2 Draw Image tex=3 clip=none v=4 i=6
op 3 Draw Shadow tex=none clip=none v=4 i=6
op 4 EndEffect
op 5 BeginEffect Chain[Blur(4), Sepia(1)] bounds=10,0,5,5
op 6 EndEffect
draws 3 vertices 16 indices 24 lines 0" '# one group, then a shadow
effect 0 0 200 100 Blur(4)
image 0 0 7 11 3 uv 0 0 0.5 0.5 tint #ffffff80
repeat 2 rect 0 0 20 14 #3366cc radii 4 4 4 4
shadow 0 0 20 14 #000000 4 0 2
pop-effect
translate 10 0
effect 0 0 5 5 Chain(Blur(4), Sepia(1))
pop-effect
' -- "$tool" displaylist

check_stdin vertices-and-indices 0 "stats 1 0 1024
op 0 Draw Rect tex=none clip=none v=4 i=6
indices 0 1 2 0 2 3
1 2 0 0 1 0 0 1 0 0 0 0 2 255 6 2303
4 2 1 0 1 0 0 1 0 0 0 0 2 255 6 2303
4 6 1 1 1 0 0 1 0 0 0 0 2 255 6 2303
1 6 0 1 1 0 0 1 0 0 0 0 2 255 6 2303
draws 1 vertices 4 indices 6 lines 0" 'size 100 100 2
rect 1 2 3 4 #ff0000 border 1 #0000ff
' -- "$tool" displaylist --indices --vertices -

# Overlays go to their own lists and draw after the main list; the absolute
# one ignores the transform.
check_stdin overlays 0 "stats 2 4 1024
cmd 0 main PushTransform m=1,0,0,1,10,0
cmd 1 main Canvas clip=none
cmd 0 overlay0 PushTransform m=1,0,0,1,10,0
cmd 1 overlay0 LineStrip clip=none
cmd 2 overlay0 PopTransform
cmd 3 overlay0 PushClip rect=0,0,5,5 -> 0,0,5,5/2,0,0,0
op 0 Draw Rect tex=none clip=none v=8 i=30
op 1 Draw Line tex=none clip=none v=0 i=0 lines=1
draws 2 vertices 8 indices 30 lines 1" 'translate 10 0
overlay
line #00ff00 2 0 0 10 0
end-overlay
overlay-absolute
clip 0 0 5 5 radii 2 0 0 0
end-overlay
polygon #0000ff 0 0 10 0 10 10 0 10
' -- "$tool" displaylist --commands

# Text commands, drawn with 8-px stand-in glyphs: 11 glyph quads and their
# shadows, then underline, caret and selection rectangles.
check_stdin text-commands 0 "stats 3 0 1024
cmd 0 main Text clip=none
cmd 1 main TextCursor clip=none
cmd 2 main TextSelection clip=none
op 0 Draw Rect tex=none clip=none v=12 i=18
op 1 Draw Text tex=none clip=none v=88 i=132
draws 2 vertices 100 indices 150 lines 0" 'text 0 0 100 20 12 #ffffff "say \"hi\" \\ bye" weight 700 align 5 decoration underline family "Mono" spacing 1 shadow 1 1 #000000
cursor 0 0 14 12 #ffffff "abc" 2 weight 600
selection 0 0 14 12 #ffffff "abc" 0 2
selection 0 0 14 12 #ffffff "abc" 2 2
' -- "$tool" displaylist --commands

check_stdin gradient 0 "stats 1 0 1024
op 0 Draw Rect tex=none clip=none v=8 i=12
draws 1 vertices 8 indices 12 lines 0" 'gradient 0 0 100 20 linear-gradient(90deg, #ff0000, #00ff00, #0000ff)
' -- "$tool" displaylist

check_stdin unknown-command 1 "" 'size 800 600
rct 0 0 1 1 #fff
' -- "$tool" displaylist
check_stdin bad-number 1 "" 'rect 0 0 x 1 #fff' -- "$tool" displaylist
check_stdin bad-effect 1 "" 'effect 0 0 1 1 Blur(1,2)' -- "$tool" displaylist
check_stdin unterminated 1 "" 'text 0 0 1 1 12 #fff "abc' -- "$tool" displaylist
check_stdin repeat-checks-its-command 1 "" 'repeat 0 bogus' -- "$tool" displaylist

errors="$(printf 'size 800 600\nrct 0 0 1 1 #fff\nrect 0 0 x 1 #fff\n' | "$tool" displaylist 2>&1 >/dev/null)"
checks=$((checks + 1))
if [ "$errors" != 'script:2: unknown command "rct"' ]; then
  echo "FAIL error-text: $errors"
  failures=$((failures + 1))
fi
errors="$(printf 'rect 0 0 x 1 #fff\n' | "$tool" displaylist 2>&1 >/dev/null)"
checks=$((checks + 1))
if [ "$errors" != 'script:1: expected a number, got "x"' ]; then
  echo "FAIL number-error-text: $errors"
  failures=$((failures + 1))
fi

check missing-file 1 "" -- "$tool" displaylist /nonexistent/script
check usage 2 "" -- "$tool" displaylist a b

finish

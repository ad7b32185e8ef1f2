# lumbra2-inspect effects: draw scripts batched and their effect layers
# planned on the trace device.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin grayscale-layer 0 'step 0 DrawRange clear=0,0,0,1 batches=0..1 target=scene
step 1 DrawRange clear=0,0,0,0 batches=1..2 target=pool:0
step 2 PostProcess effect=0 intensity=1 time=0 src=pool:0 dst=pool:1 params=0,0,0,0 params2=0,0,0,0 bounds=0,0,50,50
step 3 Composite src=pool:1 target=scene
pool entries=2' 'size 100 100
rect 0 0 10 10 #ff0000
effect 0 0 50 50 Grayscale(1)
rect 0 0 20 20 #00ff00
pop-effect
' -- "$tool" effects plan

# A backdrop blur nested first in a blur layer: the outer texture is cleared
# before the inner composites land in it; the later draw loads.
check_stdin nested-backdrop 0 'step 0 DrawRange clear=1,0,0,1 batches=0..0 target=scene
step 1 DrawRange clear=0,0,0,0 batches=0..0 target=pool:0
step 2 DrawRange clear=0,0,0,0 batches=0..1 target=pool:1
step 3 CopyScene dst=pool:2
step 4 Blur radius=3 src=pool:2 dst=pool:3 dir=1,0
step 5 Blur radius=3 src=pool:3 dst=pool:2 dir=0,1
step 6 CompositeBounded src=pool:2 bounds=5,5,10,10 target=pool:0
step 7 Composite src=pool:1 target=pool:0
step 8 DrawRange load batches=1..2 target=pool:0
step 9 Blur radius=2 src=pool:0 dst=pool:1 dir=1,0
step 10 Blur radius=2 src=pool:1 dst=pool:0 dir=0,1
step 11 Composite src=pool:0 target=scene
pool entries=4' 'size 40 40
clear #ff0000
effect 0 0 40 40 Blur(2)
effect 5 5 10 10 BackdropBlur(3)
rect 0 0 4 4 #ffffff
pop-effect
rect 8 8 4 4 #ffffff
pop-effect
' -- "$tool" effects plan -

# Eight layers open at once: the pool grows past its target size.
nested=''
for i in 1 2 3 4 5 6 7 8; do nested="${nested}effect 0 0 10 10 None
"; done
nested="${nested}rect 0 0 4 4 #ffffff
"
for i in 1 2 3 4 5 6 7 8; do nested="${nested}pop-effect
"; done
check_stdin eight-nested 0 'pool entries=8
log warn lumbra2::gpu::texture_pool: TexturePool: growing beyond target size 6 (now 7)
log warn lumbra2::gpu::texture_pool: TexturePool: growing beyond target size 6 (now 8)' "$nested" \
  -- bash -c '"$0" effects plan | grep -v "^step"' "$tool"

check_stdin empty-script 0 'step 0 DrawRange clear=0,0,0,1 batches=0..0 target=scene
pool entries=0' '' -- "$tool" effects plan -
check_stdin bad-script 1 'script:1: unknown command "rct"' 'rct 0 0 1 1 #ff0000' \
  -- bash -c '"$0" effects plan 2>&1' "$tool"
check usage 2 '' -- "$tool" effects
check unknown-subcommand 2 '' -- "$tool" effects draw

finish

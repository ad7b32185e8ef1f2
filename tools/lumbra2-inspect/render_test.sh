# lumbra2-inspect render and pool: draw scripts through the renderer, on the
# trace backend and headless on the GPU; the texture pool's rules.
tool="$1"
. "$(dirname "$0")/testlib.sh"

rect='size 64 64
rect 0 0 10 10 #ff0000
'

check_stdin trace-one-rect 0 'texture "Scene Texture" 64x64 Rgba8UnormSrgb
sampler "Scene Sampler"
bind-group "Scene BG"
write "Uniform Buffer" 0 256
buffer "Vertex Buffer" 4096 COPY_DST|VERTEX
write "Vertex Buffer" 0 256
buffer "Index Buffer" 4096 COPY_DST|INDEX
write "Index Buffer" 0 24
pass "Draw Pass" "Surface Texture" clear 0,0,0,1
pipeline "Rect Opaque Fill Pipeline"
bind 0 "Uniform BG" offset 0
scissor 0 0 64 64
vertex 0 "Vertex Buffer" 4096
index "Index Buffer" 4096
draw 6
end
submit "Render Encoder"
present
rendered 64x64 draws=1 indices=6' "$rect" -- "$tool" render --trace

# A clip right of the target: counted, bound, never drawn.
check_stdin trace-clip-outside 0 'pass "Draw Pass" "Surface Texture" clear 0,0,0,1
rendered 32x32 draws=1 indices=6' 'size 32 32
clip 40 0 10 10
rect 40 0 5 5 #00ff00
pop-clip
' -- bash -c '"$0" render --trace | grep -E "^(pass \"Draw|draw|rendered)" | head -3' "$tool"

check_stdin trace-empty-list 0 'pass "Clear Pass" "Surface Texture" clear 0,0,0,1' 'size 16 16
' -- bash -c '"$0" render --trace | grep "^pass"' "$tool"

# A translucent clear goes through the scene texture and its blit.
check_stdin trace-translucent-clear 0 'pass "Clear Pass" "Scene Texture" clear 0,0,0,0
pass "Blit Pass" "Surface Texture" clear 0,0,0,0' 'size 16 16
clear #00000000
' -- bash -c '"$0" render --trace | grep "^pass"' "$tool"

check_stdin gpu-probes 0 'rendered 64x64 draws=1 indices=6
pixel 2 2 255 0 0 255
pixel 2 61 0 0 0 255' "$rect" -- "$tool" render --probe 2,2 --probe 2,61 -

check_stdin gpu-scale-two 0 'rendered 128x128 draws=1 indices=6
pixel 19 19 255 0 0 255
pixel 21 21 0 0 0 255' 'size 64 64 2
rect 0 0 10 10 #ff0000
' -- "$tool" render --probe 19,19 --probe 21,21

png="$(mktemp --suffix=.png)"
check_stdin gpu-png 0 'rendered 64x64 draws=1 indices=6
PNG' "$rect" -- bash -c '"$0" render -o "$1" - && head -c 4 "$1" | tail -c 3; echo' "$tool" "$png"
rm -f "$png"

check_stdin no-egl 1 'render: no headless GPU: EGL has no surfaceless platform' "$rect" \
  -- bash -c '__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent "$0" render 2>&1' "$tool"
check_stdin bad-script 1 'script:1: unknown command "rct"' 'rct 0 0 1 1 #ff0000' \
  -- bash -c '"$0" render --trace 2>&1' "$tool"
check bad-probe 2 '' -- "$tool" render --probe 3 -

check pool-grows-with-warnings 0 'acquire 0
acquire 1
acquire 2
acquire 3
acquire 4
acquire 5
log warn lumbra2::gpu::texture_pool: TexturePool: growing beyond target size 6 (now 7)
acquire 6
log warn lumbra2::gpu::texture_pool: TexturePool: growing beyond target size 6 (now 8)
acquire 7
entries 8' -- "$tool" pool 8
# Used in frame 0: kept while the counter reaches 119, dropped at 120.
check pool-idle-keep 0 'acquire 0
acquire 1
entries 2' -- "$tool" pool 2 --idle 118
check pool-idle-drop 0 'acquire 0
entries 0' -- "$tool" pool 1 --idle 119
check pool-usage 2 '' -- "$tool" pool

finish

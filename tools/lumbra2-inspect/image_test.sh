# lumbra2-inspect image: a file's decoded size, or the decoder's refusal.
tool="$1"
. "$(dirname "$0")/testlib.sh"

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# A 256 x 256 PNG from the renderer's own output.
printf 'size 256 256\n' | "$tool" render --trace -o "$dir/tile.png" >/dev/null
check png 0 'image 256x256' -- "$tool" image "$dir/tile.png"

# The same file declaring 60000 x 60000 in its header: refused unread.
cp "$dir/tile.png" "$dir/big.png"
printf '\000\000\352\140\000\000\352\140' | dd of="$dir/big.png" bs=1 seek=16 conv=notrunc status=none
check too-large 1 'image too large (60000x60000)' -- "$tool" image "$dir/big.png"

printf 'not an image' >"$dir/text.png"
check unknown 1 'unknown image format' -- "$tool" image "$dir/text.png"

head -c 100 "$dir/tile.png" >"$dir/cut.png"
check corrupt 1 'corrupt PNG data' -- "$tool" image "$dir/cut.png"

check missing 1 '' -- "$tool" image "$dir/none.png"
check usage 2 '' -- "$tool" image

# Draw scripts: a white 256 x 256 file as a map tile and, tinted green, as
# an image of the store; drawn headless and probed.
printf 'size 256 256\nclear #ffffff\n' | "$tool" render -o "$dir/white.png" >/dev/null
printf 'size 64 64\n' | "$tool" render -o "$dir/small.png" >/dev/null
images="size 64 64
tile 0 0 32 32 $dir/white.png 1 2 3
image-file 32 0 32 32 $dir/white.png tint #00ff00
"
check_stdin draw-both 0 'rendered 64x64 draws=2 indices=12
pixel 16 16 255 255 255 255
pixel 48 16 0 255 0 255
pixel 16 48 0 0 0 255' "$images" -- "$tool" render --probe 16,16 --probe 48,16 --probe 16,48
# On the trace backend: the tile draws from the atlas, the file from its
# uploaded texture.
binds() { "$@" | grep '^bind 1'; }
check_stdin trace-binds 0 'bind 1 "Tile Atlas BG"
bind 1 "Image BG"' "$images" -- binds "$tool" render --trace

check_stdin tile-not-256 1 '' "tile 0 0 8 8 $dir/small.png 0 0 1
" -- "$tool" render --trace
check_stdin tile-provider-range 1 '' "tile 0 0 8 8 $dir/white.png 0 0 1 provider 256
" -- "$tool" render --trace
quiet() { "$@" >/dev/null; }
check_stdin image-missing 1 '' "image-file 0 0 8 8 $dir/none.png
" -- quiet "$tool" render --trace

finish

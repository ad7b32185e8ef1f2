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

finish

#!/usr/bin/env bash
# lumbra2-inspect map: provider URLs, the conversions, the tile grid, the
# marker animation and the disk tile cache. Nothing here downloads.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

check url-builtin 0 'https://c.tile.openstreetmap.org/4/3/5.png' -- "$tool" map url 3 5 4
check url-first 0 'https://a.tile.openstreetmap.org/1/0/0.png' -- "$tool" map url 0 0 1
check url-template 0 'http://b.local/b/7/2/3' -- "$tool" map url --template 'http://{s}.local/{s}/{z}/{x}/{y}' \
  --subdomains a,b 2 3 7
check url-bad 1 '' -- "$tool" map url x 3 4

check to-pixel-centre 0 '400,300' -- "$tool" map geo to-pixel 55.75 37.62 55.75 37.62 12 800 600
check to-geo-east 0 '0.0,45.0' -- "$tool" map geo to-geo 656 300 0 0 3 800 600
check to-geo-row 0 '0.0,-180.0' -- "$tool" map geo to-geo 0 256 0 0 1 512 512

# Zoom 1 in 256 x 256: two rows of five cells, the columns wrapping.
check grid 0 'cell 1 0 1 -384,-128
cell 0 0 1 -128,-128
cell 1 0 1 128,-128
cell 0 0 1 384,-128
cell 1 0 1 640,-128
cell 1 1 1 -384,128
cell 0 1 1 -128,128
cell 1 1 1 128,128
cell 0 1 1 384,128
cell 1 1 1 640,128' -- "$tool" map grid --size 256x256 0 0 1

check_stdin marker 0 '-1 scale=0.5 opacity=0 expired=false animating=true
0.2 scale=0.9375 opacity=0.875 expired=false animating=true
1 scale=1 opacity=1 expired=false animating=false
10.2 scale=1 opacity=0.25 expired=false animating=true
11 scale=1 opacity=0 expired=true animating=false' '{"lat":0,"lon":0,"created_at":0,"expires_at":10}' \
  -- "$tool" map marker --at -1,0.2,1,10.2,11
# Pulsing but expired: no longer animating (the pulse counts from the
# expiry when there is no creation time).
check_stdin marker-pulse-expired 0 '5 scale=0.91339743 opacity=0 expired=true animating=false' \
  '{"lat":0,"lon":0,"expires_at":1,"pulse":true}' -- "$tool" map marker --at 5
check_stdin marker-bad 1 '' '{"lat":0}' -- "$tool" map marker --at 0

printf 'aaaa' >"$dir/four"
printf 'bbbbbbbb' >"$dir/eight"
# Two tiles kept: the first goes, its file with it; a get of a tile that is
# no image misses; the index on disk appears at the flush.
check_stdin cache-limit 0 'miss
index absent
index 2/1/3@0 3/1/3@0
order 2/1/3@0 3/1/3@0
total 12
files 2/1/3@0 3/1/3@0' "put 1/1/3 $dir/four
put 2/1/3 $dir/eight
put 3/1/3 $dir/four
get 2/1/3
index
flush
index" \
  -- "$tool" map cache --max-tiles 2 "$dir/c1"
# A byte limit of 10: the second tile pushes the first out; the order
# survives a reopen.
check_stdin cache-bytes 0 'index 5/5/5@1
order 5/5/5@1
total 8
files 5/5/5@1' "put 4/4/4@1 $dir/four
put 5/5/5@1 $dir/eight
reopen
index" -- "$tool" map cache --max-bytes 10 "$dir/c2"
check_stdin cache-empty 0 'order -
total 0
files -' '' -- "$tool" map cache "$dir/c3"
check_stdin cache-bad 1 '' "put 1/2 $dir/four" -- "$tool" map cache "$dir/c4"
# Cells: held, an ancestor two levels up (the lower-right sixteenth of its
# slot), nothing within three levels, and at zoom 1 the stop at zoom 0.
check cell-held 0 'atlas uv=0.125,0,0.125,0.125' -- "$tool" map cell --atlas 9/9/9,0/0/1 0/0/1
check cell-ancestor 0 'ancestor 0/0/1@0 uv=0.09375,0.09375,0.03125,0.03125' -- "$tool" map cell --atlas 0/0/1 3/3/3
check cell-far 0 'placeholder' -- "$tool" map cell --atlas 0/0/1 0/0/5

# One frame at zoom 1: water, the held tile 1/0/1 in its slot wherever the
# columns wrap, grey placeholders elsewhere, then above the barrier the
# marker at 0.2 s into its appearance and the attribution strip.
check draw 0 'main clip 0,0,256,256
main rect 0,0,256,256 0.678,0.847,0.902,1
main image 0 -384,-128,256,256 uv=0,0,0.125,0.125 tint=1,1,1,1
main rect -128,-128,256,256 0.9,0.9,0.9,1
main image 0 128,-128,256,256 uv=0,0,0.125,0.125 tint=1,1,1,1
main rect 384,-128,256,256 0.9,0.9,0.9,1
main image 0 640,-128,256,256 uv=0,0,0.125,0.125 tint=1,1,1,1
main rect -384,128,256,256 0.9,0.9,0.9,1
main rect -128,128,256,256 0.9,0.9,0.9,1
main rect 128,128,256,256 0.9,0.9,0.9,1
main rect 384,128,256,256 0.9,0.9,0.9,1
main rect 640,128,256,256 0.9,0.9,0.9,1
main zbarrier
main rect 122.375,122.375,11.25,11.25 0.9,0.2,0.2,0.875 r=5.625,5.625,5.625,5.625
main rect 125.75,125.75,4.5,4.5 1,1,1,0.875 r=2.25,2.25,2.25,2.25
main rect 0,238,256,18 1,1,1,0.7
main text 4,240,248,14 0.2,0.2,0.2,1 size=10 weight=400 align=4 "© OpenStreetMap contributors"
main pop_clip' -- "$tool" map draw --size 256x256 --atlas 1/0/1 --marker '{"lat":0,"lon":0,"created_at":0}' --now 0.2 0 0 1
# A tile one level up stands in for the missing ones below it.
check draw-ancestor 0 'main image 0 -128,-128,256,256 uv=0.0625,0.0625,0.0625,0.0625 tint=1,1,1,1' -- \
  bash -c '"$1" map draw --size 256x256 --atlas 0/0/1 0 0 2 | grep -- "-128,-128,"' _ "$tool"
check draw-bad-marker 1 '' -- "$tool" map draw --marker '{"lon":1}' 0 0 1
check cell-other-provider 0 'placeholder' -- "$tool" map cell --atlas 0/0/1 1/1/2@4
check cell-root 0 'ancestor 0/0/0@0 uv=0.0625,0.0625,0.0625,0.0625' -- "$tool" map cell --atlas 0/0/0 1/1/1

# Fetches from a closed loopback port fail with one warning each; asked
# again within the back-off they stay failed and start nothing.
closed='http://127.0.0.1:1/{z}/{x}/{y}.png'
check fetch-closed 0 '1/2/3@0 failed
log warn lumbra2::widgets::visual::map_view::tile_loader: Tile fetch failed for TileKey { x: 1, y: 2, z: 3, provider_id: 0 }: HTTP error: Failed to connect
again 1/2/3@0 failed
downloads 0' -- bash -c "'$tool' map fetch --again '$closed' 1/2/3 | sed 's/ to 127.0.0.1 port 1.*//'"
# A tile in the disk cache needs no server: a 2 x 1 PNG arrives as 256 x 256.
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00\x00\x00\xf4"\x7f\x8a\x00\x00\x00\x0eIDATx\x9cc\xf8\xcf\xc0\x00B\r\x00\x0fz\x03~w\xe9\x7f\x97\x00\x00\x00\x00IEND\xaeB`\x82' >"$dir/tiny.png"
check_stdin fetch-cached-setup 0 'order 4/5/6@0
total 71
files 4/5/6@0' "put 4/5/6 $dir/tiny.png" -- "$tool" map cache "$dir/f"
check fetch-cached 0 '4/5/6@0 ready 256x256
files 4/5/6@0' -- "$tool" map fetch --cache "$dir/f" "$closed" 4/5/6
# A loopback server on a folder: one tile there, one missing; every GET
# carries the downloads' User-Agent.
mkdir -p "$dir/tiles/1/0"
cp "$dir/tiny.png" "$dir/tiles/1/0/0.png"
mkfifo "$dir/serve.in"
"$tool" map serve "$dir/tiles" <"$dir/serve.in" >"$dir/serve.out" &
serve_pid=$!
exec 3>"$dir/serve.in"
for _ in $(seq 200); do grep -q '^listening ' "$dir/serve.out" && break; sleep 0.05; done
base="$(sed -n 's/^listening //p' "$dir/serve.out")"
check fetch-served 0 '0/0/1@0 ready 256x256
1/0/1@0 failed
log warn lumbra2::widgets::visual::map_view::tile_loader: Tile fetch failed for TileKey { x: 1, y: 0, z: 1, provider_id: 0 }: HTTP error: The requested URL returned error: 404' \
  -- "$tool" map fetch "$base/{z}/{x}/{y}.png" 0/0/1 1/0/1
exec 3>&-
wait "$serve_pid"
check serve-log 0 'GET /1/0/0.png 200 "DravikQuorin/0.1"
GET /1/1/0.png 404 "DravikQuorin/0.1"' -- bash -c "grep '^GET ' '$dir/serve.out' | sort"
finish

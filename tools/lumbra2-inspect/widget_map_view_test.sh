#!/usr/bin/env bash
# lumbra2-inspect widget replay with a MapView: the wheel's accumulator and
# zoom step, a drag stopped at the pole, and the drawing of placeholders,
# a marker with its label and the attribution. The provider points at a
# closed loopback port, so every tile fails at once and nothing leaves the
# machine; the loader's warnings are filtered out.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

provider='{"name":"T","url_template":"http://127.0.0.1:1/{z}/{x}/{y}.png","subdomains":["a"],"attribution":"© test","id":3,"max_zoom":18}'
printf '%s' '{"widget":"MapView","name":"m","new":[0,0],"calls":[["zoom",1],["provider",'"$provider"'],
  ["marker",{"lat":0,"lon":0,"label":"A","created_at":0}]]}' >"$dir/m.json"
replay() {
  SPDLOG_LEVEL="lumbra2::widgets::visual::map_view::tile_loader=error" \
    "$tool" widget replay --tree "$dir/m.json" --size 256x256 "$@"
}

check_stdin half-a-step 0 'MapView m 0,0,256,256 center=0.0,0.0 zoom=1 wheel=6' \
  $'0 move 128 100\n10 wheel 6 pixels' -- replay --dump
# Two halves zoom one level about the pointer, 28 px above the centre.
check_stdin one-step 0 'MapView m 0,0,256,256 center=9.515465772234906,0.0 zoom=2 wheel=0' \
  $'0 move 128 100\n10 wheel 6 pixels\n20 wheel 6 pixels' -- replay --dump
# Any button drags; north of the pole the centre stops at 85.05.
check_stdin drag-north 0 'MapView m 0,0,256,256 center=85.05,0.0 zoom=1 dragging wheel=0' \
  $'0 move 128 128\n10 press right\n20 move 128 400' -- replay --dump

# Zoom 1 in a 256 x 256 view: two rows of five cells (the columns wrap),
# all placeholders; then the marker (grown in after its 0.4 s), its label
# box (one character 7.2 wide without a measurer) and the attribution.
check_stdin draw 0 'main clip 0,0,256,256
main rect 0,0,256,256 0.678,0.847,0.902,1
main rect -384,-128,256,256 0.9,0.9,0.9,1
main rect -128,-128,256,256 0.9,0.9,0.9,1
main rect 128,-128,256,256 0.9,0.9,0.9,1
main rect 384,-128,256,256 0.9,0.9,0.9,1
main rect 640,-128,256,256 0.9,0.9,0.9,1
main rect -384,128,256,256 0.9,0.9,0.9,1
main rect -128,128,256,256 0.9,0.9,0.9,1
main rect 128,128,256,256 0.9,0.9,0.9,1
main rect 384,128,256,256 0.9,0.9,0.9,1
main rect 640,128,256,256 0.9,0.9,0.9,1
main zbarrier
main rect 122,122,12,12 0.9,0.2,0.2,1 r=6,6,6,6
main rect 125.6,125.6,4.8,4.8 1,1,1,1 r=2.4,2.4,2.4,2.4
main rect 120.4,100,15.200001,18 0.15,0.15,0.15,0.85 r=4,4,4,4
main text 124.4,101,7.200001,16 1,1,1,1 size=11 weight=400 align=5 "A"
main rect 0,238,256,18 1,1,1,0.7
main text 4,240,248,14 0.2,0.2,0.2,1 size=10 weight=400 align=4 "© test"
main pop_clip
main clip 0,0,256,256
main pop_clip' $'0 move 128 128\n1000 end' -- replay --draw

# Halfway through its appear the marker is smaller and fainter.
check_stdin marker-appearing 0 'main rect 122.375,122.375,11.25,11.25 0.9,0.2,0.2,0.875 r=5.625,5.625,5.625,5.625' \
  $'0 move 128 128\n200 end' -- bash -c "$(declare -f replay); tool='$tool' dir='$dir' replay --draw | grep -m1 '0.9,0.2,0.2'"

check "bad-provider" 1 '' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"MapView","new":[0,0],"calls":[["provider","elsewhere"]]}')
check "bad-marker" 1 '' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"MapView","new":[0,0],"calls":[["marker",{"lat":0,"lon":0,"colour":"#FF0000"}]]}')
finish

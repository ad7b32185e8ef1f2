#!/usr/bin/env bash
# lumbra2-inspect app: the headless first frame of element trees, and the
# refusals of both subcommands. `app run` needs a display: tests/e2e.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# pixel PNG X Y: the sRGB bytes there as "R,G,B".
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
# check_pixels NAME PNG "X Y R,G,B"...
check_pixels() {
  local name="$1" png="$2"
  shift 2
  command -v convert >/dev/null || return 0
  local spec
  for spec in "$@"; do
    set -- $spec
    check "$name@$1,$2" 0 "$3" -- pixel "$png" "$1" "$2"
  done
}

cat >"$dir/column.json" <<'JSON'
{"type":"box","name":"root","children":[
  {"type":"box","name":"a","size":[80,30],"color":"#2060C0"},
  {"type":"box","name":"gap","size":[10,10]},
  {"type":"box","name":"b","size":[50,20],"color":"#C02020","children":[
    {"type":"button","name":"in","size":[10,5],"color":"#00FF00"}]},
  {"type":"box","name":"hidden","size":[40,10],"color":"#000000","invisible":true},
  {"type":"box","name":"c","size":[30,10],"color":"#FFFFFF"}]}
JSON
check shot-column 0 "wrote $dir/c.png 200x100" -- "$tool" app shot --tree "$dir/column.json" --size 200x100 --out "$dir/c.png"
# Children stack from the top left in order; an invisible box takes no room;
# the default background shows where nothing draws.
check_pixels column "$dir/c.png" "0 0 32,96,192" "79 29 32,96,192" "80 10 249,250,251" "5 35 249,250,251" \
  "2 42 0,255,0" "20 42 192,32,32" "49 59 192,32,32" "5 65 255,255,255" "5 75 249,250,251" "150 90 249,250,251"

echo '{"type":"box","name":"root","color":"#102030"}' >"$dir/root.json"
check shot-root-fills 0 "wrote $dir/r.png 64x48" -- "$tool" app shot --tree "$dir/root.json" --size 64x48 --out "$dir/r.png"
check_pixels root "$dir/r.png" "0 0 16,32,48" "63 47 16,32,48"
check shot-default-tree 0 "wrote $dir/d.png 10x10" -- "$tool" app shot --size 10x10 --out "$dir/d.png"
check_pixels default "$dir/d.png" "5 5 249,250,251"

# Refused trees: one line on stderr, exit 1.
bad() {  # bad NAME REASON JSON (stderr checked, stdout dropped)
  printf '%s' "$3" >"$dir/bad.json"
  check "$1" 1 "error: $2" -- sh -c "'$tool' app shot --tree '$dir/bad.json' --size 10x10 --out '$dir/bad.png' 2>&1 >/dev/null"
}
bad unknown-field "unknown field colour" '{"type":"box","colour":"#000000"}'
bad unknown-type "unknown type panel" '{"type":"panel"}'
bad short-colour "color must be #RRGGBB" '{"type":"box","color":"#abc"}'
bad bad-size "size must be [W,H], two numbers not below 0" '{"type":"box","size":[10]}'
bad unknown-event "handles: unknown event Click" '{"type":"box","handles":["Click"]}'
bad unknown-request "request must be one of minimize|maximize|fullscreen|hide|show|toggle|close|drag" \
  '{"type":"box","request":{"MouseDown":"shrink"}}'
bad role-range "role must be a whole number from 0 to 23" '{"type":"box","role":24}'
bad flag-type "disabled must be true or false" '{"type":"button","disabled":1}'
bad nested "unknown field x" '{"type":"box","children":[{"type":"box","x":1}]}'
check missing-file 1 "" -- "$tool" app shot --tree "$dir/none.json" --size 10x10 --out "$dir/x.png"

check shot-no-size 2 "" -- "$tool" app shot --out "$dir/x.png"
check shot-bad-size 2 "" -- "$tool" app shot --size 0x10 --out "$dir/x.png"
check shot-no-out 2 "" -- "$tool" app shot --size 10x10
check run-extra 2 "" -- "$tool" app run extra
check unknown-sub 2 "" -- "$tool" app walk

finish

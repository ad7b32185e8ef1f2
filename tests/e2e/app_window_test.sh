#!/usr/bin/env bash
# app run in a real window under Xvfb and openbox: the title and size asked
# for, the tree's colours on screen where the layout puts them, and text put
# on the clipboard read back by another program.
tool="$1"
. "$(dirname "$0")/e2elib.sh"
need import convert xclip
e2e_start

cat >"$work/tree.json" <<'JSON'
{"type":"box","name":"root","color":"#F0F0F0","children":[
  {"type":"box","name":"a","size":[80,30],"color":"#2060C0"},
  {"type":"box","name":"b","size":[120,40],"color":"#C02020"}]}
JSON
app_start "lumbra e2e window" --tree "$work/tree.json" --size 320x240 --copy "from the app"

check title 0 "lumbra e2e window" -- xdotool getwindowname "$window"
check size 0 "WIDTH=320 HEIGHT=240" -- sh -c "xdotool getwindowgeometry --shell $window | grep -E '^(WIDTH|HEIGHT)=' | paste -sd' '"

wait_for 10 pixel_is 5 5 32,96,192
for spec in "5 5 32,96,192" "79 29 32,96,192" "5 31 192,32,32" "119 69 192,32,32" "200 20 240,240,240" \
  "300 220 240,240,240"; do
  set -- $spec
  check "colour@$1,$2" 0 "$3" -- screen_pixel "$1" "$2"
done

check clipboard 0 "from the app" -- timeout 5 xclip -o -selection clipboard

finish

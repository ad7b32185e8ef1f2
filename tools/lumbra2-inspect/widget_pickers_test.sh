#!/usr/bin/env bash
# lumbra2-inspect widget replay with the pickers: a date picked from the
# calendar and one opening upward, the time picker's OK, edit and held
# spinner, the colour picker's hexadecimal box, square drag and trigger.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

tree() {  # tree NAME JSON: writes $dir/NAME.json
  printf '%s' "$2" >"$dir/$1.json"
}

# April 2026 starts on a Wednesday: day 17 is in the third row, fifth column.
tree dp '{"widget":"DatePicker","name":"dp","new":[],"calls":[["value","2026-04-17"],["placeholder","С"],["width",140],["on_change"]]}'
check_stdin dp-open 0 'DatePicker dp 0,0,140,40 open value=2026-04-17 view=2026-04 calendar=0,44,280,256
overlay dp 0,0,280,300 -' \
  $'0 move 10 10\n10 press left\n20 release left' -- "$tool" widget replay --tree "$dir/dp.json" --size 400x800 --dump
check_stdin dp-pick 0 'dp: on_change 2026-04-17
DatePicker dp 0,0,140,40 value=2026-04-17 view=2026-04' \
  $'0 move 10 10\n10 press left\n20 release left\n30 move 176 202\n40 press left\n50 release left' \
  -- "$tool" widget replay --tree "$dir/dp.json" --size 400x800 --dump
# Without a value: March 2026, 292 high, above a field at y 600 of 800.
check_stdin dp-upward 0 'Padding Padding 0,0,200,640
  DatePicker dp 0,600,200,40 open upward view=2026-03 calendar=0,304,280,292
overlay dp 0,304,280,336 -' $'0 move 10 610\n10 press left' \
  -- "$tool" widget replay --size 400x800 --dump --tree \
  <(printf '%s' '{"widget":"Padding","calls":[["top",600]],"children":[{"widget":"DatePicker","name":"dp","calls":[["value",null],["width",200]]}]}')
check_stdin dp-bad-date 1 '' '' -- "$tool" widget replay --tree \
  <(printf '%s' '{"widget":"DatePicker","calls":[["value","2026-4-1x"]]}')

# OK reports the time whatever the display; typing goes to the box with
# nothing focused; MinuteUp held 0.49 s steps at 0, 0.4 and 0.48 s.
tree tp '{"widget":"TimePicker","name":"tp","new":[],"calls":[["value","07:05"],["placeholder","…"],["width",200],["twenty_four_hour",false],["on_change"]]}'
check_stdin tp-ok 0 'tp: on_change 07:05
TimePicker tp 0,0,200,40 value=07:05 spin=07:05' $'0 move 10 10\n10 press left\n20 release left\n30 move 100 200\n40 press left' \
  -- "$tool" widget replay --tree "$dir/tp.json" --size 400x800 --dump
check_stdin tp-edit 0 'TimePicker tp 0,0,200,40 open value=07:05 spin=07:05 edit=minute edit_text="03" popup=0,44,200,180
overlay tp 0,0,200,224 -' \
  $'0 move 10 10\n10 press left\n20 release left\n30 move 144 112\n40 press left\n50 release left\n60 key Backspace down\n70 text "3"' \
  -- "$tool" widget replay --tree "$dir/tp.json" --size 400x800 --dump
check_stdin tp-committed 0 'tp: on_change 07:03
TimePicker tp 0,0,200,40 value=07:03 spin=07:03' \
  $'0 move 10 10\n10 press left\n20 release left\n30 move 144 112\n40 press left\n50 release left\n60 key Backspace down\n70 text "3"\n80 key Enter down\n90 move 100 200\n100 press left' \
  -- "$tool" widget replay --tree "$dir/tp.json" --size 400x800 --dump
check_stdin tp-held 0 'TimePicker tp 0,0,200,40 open value=07:05 spin=07:08 popup=0,44,200,180
overlay tp 0,0,200,224 -' \
  $'0 move 10 10\n10 press left\n20 release left\n30 move 144 72\n40 press left\n530 end' \
  -- "$tool" widget replay --tree "$dir/tp.json" --size 400x800 --dump
check_stdin tp-upward 0 'Padding Padding 0,0,1280,640
  TimePicker tp 0,600,1280,40 open upward spin=12:00 popup=0,416,200,180
overlay tp 0,416,200,224 -' $'0 move 10 610\n10 press left' \
  -- "$tool" widget replay --size 1280x768 --dump --tree \
  <(printf '%s' '{"widget":"Padding","calls":[["top",600]],"children":[{"widget":"TimePicker","name":"tp","calls":[["value",null]]}]}')

# With a trigger: the picker is the trigger's size; the box retyped.
tree cp '{"widget":"ColorPicker","name":"cp","new":["#3B82F6"],"calls":[["width",260],["child",{"type":"box","name":"sw","size":[40,40]}],["on_change"]]}'
check_stdin cp-retyped 0 'cp: on_change 59,130,246,255
ColorPicker cp 0,0,40,40 open color=59,130,246,255 hsv=217.21925,0.7601626,0.9647059 hex="#3B82F6" panel=0,44,260,386
  Box sw 0,0,40,40
overlay cp 0,0,260,430 -' $'0 move 10 10\n10 press left\n20 release left\n30 key Backspace down\n40 text "6"' \
  -- "$tool" widget replay --tree "$dir/cp.json" --size 400x800 --dump
# Backspace deletes: twice, then 4 and 0 complete #102040.
tree cp2 '{"type":"box","name":"root","children":[{"widget":"ColorPicker","name":"cp","new":["#102030"],"calls":[["width","auto"],["on_change"]]}]}'
check_stdin cp-backspace 0 'cp: on_change 16,32,64,255
Box root 0,0,400,800
  ColorPicker cp 0,0,260,40 open color=16,32,64,255 hsv=220,0.75,0.2509804 hex="#102040" panel=0,44,260,386
overlay cp 0,0,260,430 -' \
  $'0 move 10 10\n10 press left\n20 release left\n30 key Backspace down\n40 key Backspace down\n50 text "4"\n60 text "0"' \
  -- "$tool" widget replay --tree "$dir/cp2.json" --size 400x800 --dump
# A drag in the square reports every move, also far below it.
check_stdin cp-drag 0 'cp: on_change 1,128,255,255
cp: on_change 64,96,128,255
cp: on_change 0,0,0,255
Box root 0,0,400,800
  ColorPicker cp 0,0,260,40 open color=0,0,0,255 hsv=210,0.5,0 hex="#000000" drag=square panel=0,44,260,386
overlay cp 0,0,260,430 -' \
  $'0 move 10 10\n10 press left\n20 release left\n30 move 215 60\n40 press left\n50 move 116 160\n60 move 116 1000' \
  -- "$tool" widget replay --tree "$dir/cp2.json" --size 400x800 --dump
check_stdin cp-upward 0 'Padding Padding 0,0,260,540
  ColorPicker cp 0,500,260,40 open upward color=255,0,0,255 hsv=0,1,1 hex="#FF0000" panel=0,110,260,386
overlay cp 0,110,260,430 -' \
  $'0 move 10 510\n10 press left' -- "$tool" widget replay --size 400x800 --dump --tree \
  <(printf '%s' '{"widget":"Padding","calls":[["top",500]],"children":[{"widget":"ColorPicker","name":"cp","new":["#FF0000"]}]}')
check_stdin cp-bad-colour 1 '' '' -- "$tool" widget replay --tree <(printf '%s' '{"widget":"ColorPicker","new":["#FFF"]}')

finish

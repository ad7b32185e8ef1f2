#!/usr/bin/env bash
# lumbra2-inspect focus and a11y: the Tab order and the accessibility mirror.
tool="$1"
. "$(dirname "$0")/testlib.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

echo '{"type":"box","name":"root","children":[{"type":"button","name":"ok","size":[80,30],"label":"OK"},{"type":"input","name":"name","size":[200,30],"disabled":true}]}' >"$dir/form.json"
check order-skips-disabled 0 'ok' -- "$tool" focus order --tree "$dir/form.json"
check tree-window-root 0 'Window root - - (0.0, 0.0, 0.0, 0.0)
  Button ok "OK" - (0.0, 0.0, 80.0, 30.0)
  TextInput name - disabled (0.0, 30.0, 200.0, 30.0)' -- "$tool" a11y tree --tree "$dir/form.json"

# A closed card keeps its node; an invisible box hides everything below it;
# a lone described subtree is the root.
echo '{"type":"box","name":"root","children":[
  {"type":"group","name":"card","hidden":true,"size":[100,20],"children":[
    {"type":"checkbox","name":"c","label":"A \"b\"","size":[50,20]},
    {"type":"button","name":"shut","hidden":true}]},
  {"type":"box","invisible":true,"children":[{"type":"button","name":"x"}]}]}' >"$dir/card.json"
check tree-hidden-and-invisible 0 'Group card - hidden (0.0, 0.0, 100.0, 20.0)
  CheckBox c "A \"b\"" unchecked (0.0, 0.0, 50.0, 20.0)
  Button shut - hidden (0.0, 20.0, 100.0, 0.0)' -- "$tool" a11y tree --tree "$dir/card.json"
check order-hidden-and-invisible 0 'c' -- "$tool" focus order --tree "$dir/card.json"

check tree-nothing-described 0 '' -- "$tool" a11y tree
check missing-file 1 '' -- "$tool" a11y tree --tree "$dir/none.json"
check unknown-subcommand 2 '' -- "$tool" a11y list
check stray-argument 2 '' -- "$tool" focus order extra
finish

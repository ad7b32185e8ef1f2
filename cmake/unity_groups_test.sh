#!/usr/bin/env bash
# The unity groups: sources that declare the same internal name, or where one
# declares a name the other uses, never share a group; others do, up to the
# size.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/unity_groups_test"
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
for f in log_a plain log_b hides uses; do echo "t $fixtures/$f.cpp"; done >"$list"
got="$(python3 "$here/unity_groups.py" 8 "$list" | sed "s#$fixtures/##")"
want="t 0 log_a.cpp
t 0 plain.cpp
t 1 log_b.cpp
t 0 hides.cpp
t 1 uses.cpp"
if [ "$got" != "$want" ]; then
  printf 'got:\n%s\nwant:\n%s\n' "$got" "$want"
  exit 1
fi
# A group holds at most SIZE sources.
got="$(python3 "$here/unity_groups.py" 1 "$list" | awk '{print $2}' | sort -u | wc -l)"
[ "$got" = 5 ] || { echo "size 1 gave $got groups"; exit 1; }

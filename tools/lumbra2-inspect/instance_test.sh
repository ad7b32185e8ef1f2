#!/usr/bin/env bash
# lumbra2-inspect instance: the single-instance guard between two starts.
tool="$1"
. "$(dirname "$0")/testlib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dir="$work/run"
mkdir -m 700 "$dir"

check probe 0 '"activate\n" -> Activate
"stop" -> none
"activate" -> Activate' -- "$tool" instance probe app 'activate\n' 'stop' '\x61ctivate'
check probe-bad-escape 1 '' -- "$tool" instance probe app '\q'
mkdir -m 755 "$work/open"
check probe-open-dir 1 "Error single-instance lock failed: runtime directory $work/open has mode 0755, not 0700" \
  -- "$tool" instance probe --dir "$work/open" app activate

# expect_line NAME WANT: the holder's next line, within 5 s.
expect_line() {
  local line=""
  read -t 5 -r line <&"${HOLD[0]}"
  checks=$((checks + 1))
  if [ "$line" != "$2" ]; then
    echo "FAIL $1: got '$line', want '$2'"
    failures=$((failures + 1))
  fi
}

coproc HOLD { "$tool" instance hold --dir "$dir" app; }
hold_pid=$HOLD_PID
expect_line hold "Acquired"
check second-hold 0 'AlreadyRunning' -- "$tool" instance hold --dir "$dir" app
check second-start 0 'AlreadyRunning notified' -- "$tool" instance start --dir "$dir" app
expect_line activated "user: Activate"
check other-id 0 'Acquired' -- "$tool" instance start --dir "$dir" other
eval "exec ${HOLD[1]}>&-"
expect_line released "released"
wait "$hold_pid"

check start-after-release 0 'Acquired' -- "$tool" instance start --dir "$dir" app
# A holder that never listens: the notification fails, the start ends.
check start-unanswered 1 '[lumbra2] failed to notify running instance: No such file or directory' \
  -- flock "$dir/mute.lock" "$tool" instance start --dir "$dir" mute
check start-open-dir 1 "[lumbra2] single-instance setup failed, continuing without lock: single-instance lock failed: runtime directory $work/open has mode 0755, not 0700" \
  -- "$tool" instance start --dir "$work/open" app
check usage 2 '' -- "$tool" instance hold

finish

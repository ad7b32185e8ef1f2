# Sourced by the checks that need a server: `start_fake_server` runs
# quorin-fake-server on a free port (the program is "$fake") and sets `url`;
# the server is stopped when the check exits. `fake_ctl NAME ARG...` drives
# its controls.
fake_tmp="$(mktemp -d)"
fake_pid=""
stop_fake_server() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null
  rm -rf "$fake_tmp"
}
trap stop_fake_server EXIT

start_fake_server() {
  mkfifo "$fake_tmp/out"
  "$fake" --port 0 "$@" >"$fake_tmp/out" &
  fake_pid=$!
  local line=""
  exec {fake_fd}<"$fake_tmp/out"
  read -t 10 -r line <&"$fake_fd"
  case "$line" in
    "listening http://127.0.0.1:"*) url="${line#listening }" ;;
    *) echo "FAIL the fake server did not start: $line"; exit 1 ;;
  esac
}

fake_ctl() { "$fake" ctl "$url" "$@" >/dev/null; }

# prefix TEXT COMMAND...: TEXT when the command's output starts with it,
# else the whole output; the command's exit code either way.
prefix() {
  local want="$1" got rc
  shift
  got="$("$@")"
  rc=$?
  if [ "${got#"$want"}" != "$got" ]; then printf '%s' "$want"; else printf '%s' "$got"; fi
  return $rc
}

# check_prefix NAME RC PREFIX -- COMMAND...: the check of an output too long
# to spell out, by its start.
check_prefix() {
  local name="$1" rc="$2" want="$3"
  shift 4
  check "$name" "$rc" "$want" -- prefix "$want" "$@"
}

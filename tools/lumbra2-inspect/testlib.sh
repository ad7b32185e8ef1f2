# Sourced by each group's shell test: `check` runs one command and compares
# its exit code and exact stdout; `finish` reports and exits.
# Usage in a test: tool="$1"; . "$(dirname "$0")/testlib.sh"
failures=0
checks=0

check() {  # check NAME EXPECTED_RC EXPECTED_STDOUT -- COMMAND...
  local name="$1" want_rc="$2" want="$3"
  shift 4
  local got rc
  got="$("$@")"
  rc=$?
  checks=$((checks + 1))
  if [ "$rc" != "$want_rc" ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: rc=$rc (want $want_rc)"
    echo "  got:  $got"
    echo "  want: $want"
    failures=$((failures + 1))
  fi
}

# check_stdin NAME EXPECTED_RC EXPECTED_STDOUT INPUT -- COMMAND...
check_stdin() {
  local name="$1" want_rc="$2" want="$3" input="$4"
  shift 5
  local got rc
  got="$(printf '%s' "$input" | "$@")"
  rc=$?
  checks=$((checks + 1))
  if [ "$rc" != "$want_rc" ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: rc=$rc (want $want_rc)"
    echo "  got:  $got"
    echo "  want: $want"
    failures=$((failures + 1))
  fi
}

finish() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
  exit $?
}

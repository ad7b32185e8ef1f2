#!/usr/bin/env bash
# Runs the inspection tool the way a person would from a shell.
set -u
tool="$1"
failures=0

check() {  # check NAME EXPECTED_RC EXPECTED_OUTPUT -- COMMAND...
  local name="$1" want_rc="$2" want="$3"
  shift 4
  local got rc
  got="$("$@")"
  rc=$?
  if [ "$rc" != "$want_rc" ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: rc=$rc (want $want_rc)"
    echo "  got:  $got"
    echo "  want: $want"
    failures=$((failures + 1))
  fi
}

# check_fails NAME EXPECTED_RC EXPECTED_STDERR_FIRST_LINE -- COMMAND...: a refusal
# with nothing on stdout.
check_fails() {
  local name="$1" want_rc="$2" want="$3"
  shift 4
  local out err rc errfile
  errfile="$(mktemp)"
  out="$("$@" 2>"$errfile")"
  rc=$?
  err="$(head -n 1 "$errfile")"
  rm -f "$errfile"
  if [ "$rc" != "$want_rc" ] || [ -n "$out" ] || [ "$err" != "$want" ]; then
    echo "FAIL $name: rc=$rc (want $want_rc)"
    echo "  stdout: $out"
    echo "  stderr: $err"
    echo "  want:   $want"
    failures=$((failures + 1))
  fi
}

decode() { local input="$1"; shift; printf '%s\n' "$input" | "$tool" decode "$@"; }

check hourly 0 '"hourly"' -- decode '"hourly"' PollDataType
check weekly 1 'unknown variant `weekly`, expected one of `current`, `hourly`, `daily`, `monthly`, `archive`, `integral`, `emergency_daily`, `events`, `protected_journal` at line 1 column 8' \
  -- decode '"weekly"' PollDataType
check buffered-unit 0 '"daily"' -- decode '{"daily":{}}' PollDataType --from buffered
check poll-config 0 '{"read_retries":3,"connect_retries":3,"connect_timeout_ms":8000,"response_timeout_ms":5000,"assembly_timeout_ms":1500,"overwrite_existing":false,"expected_records_per_day":24,"traffic_stats_period_hours":24}' \
  -- decode '{}' PollConfig
check value-list 0 '[{"a":1},{}]' -- decode '[{"a":2,"a":1},{}]' Value --list
check ws-missing-data 1 'missing field `data` at line 1 column 23' -- decode '{"type":"notification"}' WsServerMessage --from ws
check subscribe 0 '{"type":"subscribe","data":{"device_ids":["67e55044-10b1-426f-9247-bb680e5fe0c8"]}}' \
  -- "$tool" encode-client subscribe 67E55044-10B1-426F-9247-BB680E5FE0C8
check stop-scheduler 0 '{"type":"stop_scheduler"}' -- "$tool" encode-client stop_scheduler
debug_auth() { printf '%s' '{"error":"Нет токена","code":"invalid_token"}' | "$tool" debug AuthError; }
check auth-debug 0 'AuthError { error: "Нет токена", code: InvalidToken, missing_permission: None }' -- debug_auth
custom_entry() { printf '%s' '"custom"' | "$tool" settings-entry device-type; }
entry() { local input="$1"; shift; printf '%s' "$input" | "$tool" settings-entry "$@"; }
check settings-entry-none 0 $'\n  "device_type": null' -- entry 'null' device-type
check settings-entry-nested 0 $',\n    "filter": {\n      "custom": "Логика"\n    }' \
  -- entry '{"custom":"Логика"}' device-type --key filter --depth 2 --after
check settings-entry-resource 0 $'\n  "resource_type": "hot_water"' -- entry '"hot_water"' resource-type
check settings-entry-error 1 'invalid type: unit variant, expected newtype variant at line 1 column 8' -- custom_entry

# A decoded NUL inside an error's text is written whole (shown here as @).
nul_permission() {
  set -o pipefail
  printf '%s' '"devices:read\u0000"' | "$tool" decode Permission | tr '\0' '@'
}
check nul-in-error 1 'unknown permission: devices:read@ at line 1 column 20' -- nul_permission
check list-bad-element 1 'unknown variant `weekly`, expected one of `current`, `hourly`, `daily`, `monthly`, `archive`, `integral`, `emergency_daily`, `events`, `protected_journal` at line 1 column 18' \
  -- decode '["hourly","weekly"]' PollDataType --list

usage_line='usage: quorin-wire types'
check_fails unknown-type 2 'quorin-wire: unknown type Nope (see: quorin-wire types)' -- decode '1' Nope
check_fails bad-flag 2 "$usage_line" -- decode '1' Value --fast
check_fails bad-read-path 2 "$usage_line" -- decode '1' Value --from file
check_fails no-subcommand 2 "$usage_line" -- "$tool"
check_fails unknown-subcommand 2 "$usage_line" -- "$tool" encode
usage_text="$("$tool" 2>&1)"
for sub in types decode settings-entry encode-client debug; do
  if ! grep -q "^ *\(usage: \)\?quorin-wire $sub\( \|$\)" <<<"$usage_text"; then
    echo "FAIL usage: $sub not listed"
    failures=$((failures + 1))
  fi
done

types="$("$tool" types)"
for t in Value PollDataType Device Reading PollSchedule ArchiveStatus Role WsServerMessage PollProgressEvent AuthError; do
  if ! grep -qx "$t" <<<"$types"; then
    echo "FAIL types: $t not listed"
    failures=$((failures + 1))
  fi
done

# A large body given as a file is mapped and its pages handed back while the
# list is read; the output, and an error's position at the end, are those of
# the same body through a pipe.
body_dir="$(mktemp -d)"
awk 'BEGIN {
  print "["
  for (i = 0; i < 40000; i++) {
    printf "{\"device_id\":\"00000000-0000-4000-8000-%012d\",\"timestamp\":\"2024-01-01T00:00:00Z\",", i
    printf "\"data_type\":\"hourly\",\"values\":[{\"name\":\"p\",\"value\":%d.5,\"unit\":\"ч\"}],\"status\":\"ok\"},\n", i
  }
  print "{\"device_id\":\"00000000-0000-4000-8000-000000000000\",\"timestamp\":\"2024-01-01T00:00:00Z\","
  print "\"data_type\":\"hourly\",\"values\":[],\"status\":\"bogus\"}]"
}' > "$body_dir/bad.json"
sed '$d' "$body_dir/bad.json" | sed '$ s/,$/]/' > "$body_dir/good.json"
"$tool" decode Reading --list < "$body_dir/good.json" > "$body_dir/from_file"
cat "$body_dir/good.json" | "$tool" decode Reading --list > "$body_dir/from_pipe"
if ! cmp -s "$body_dir/from_file" "$body_dir/from_pipe" || [ ! -s "$body_dir/from_file" ]; then
  echo "FAIL large body: a mapped file decodes differently from a pipe"
  failures=$((failures + 1))
fi
want='unknown variant `bogus`, expected one of `ok`, `timeout`, `crc_error`, `connection_error`, `device_error` at line 40003 column 49'
check "large body error from a file" 1 "$want" -- "$tool" decode Reading --list < "$body_dir/bad.json"
check "large body error from a pipe" 1 "$want" -- sh -c 'cat "$1" | "$2" decode Reading --list' sh "$body_dir/bad.json" "$tool"
rm -rf "$body_dir"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "quorin-wire: all checks passed"

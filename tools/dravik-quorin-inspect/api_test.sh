#!/usr/bin/env bash
# dravik-quorin-inspect api: the URL join, the Authorization header and each
# operation of a fresh client against a quorin-fake-server of its own.
tool="$1"
fake="$2"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"
. "$here/fake_server.sh"
start_fake_server

t=(--token test-token)
dev=DE000000-0000-4000-8000-000000000001
no_token=$'Auth: Нет токена\nAuth(AuthError { error: "Нет токена", code: InvalidToken, missing_permission: None })'
invalid='{"error":"Токен недействителен","code":"invalid_token"}'

check url-slash 0 "http://h:1//api/devices" -- "$tool" api url http://h:1/ /api/devices
check url-as-written 0 "http://h:1/api/x?a=b c" -- "$tool" api url http://h:1 "/api/x?a=b c"
check header-none 1 "$no_token" -- "$tool" api auth-header
check header-empty 0 "Bearer " -- "$tool" api auth-header --token ""
check header 0 "Bearer abc" -- "$tool" api auth-header --token abc

# Every operation, with the start of what it prints.
check_prefix list_devices 0 '[{"id":"de000000-0000-4000-8000-000000000001","name":' -- "$tool" api list_devices "${t[@]}" "$url"
check_prefix list_facilities 0 '[{"id":"fa000000-0000-4000-8000-000000000001","name":"Котельная Центральная"' -- \
  "$tool" api list_facilities "${t[@]}" "$url"
check_prefix list_schedules 0 '[{"id":' -- "$tool" api list_schedules "${t[@]}" "$url"
check_prefix get_scheduler_config 0 '{"id":' -- "$tool" api get_scheduler_config "${t[@]}" "$url"
check get_scheduler_journal 0 '[{"timestamp":"2025-02-28T23:50:00Z","rule_name":"Часовые архивы","device_id":"de000000-0000-4000-8000-000000000001","device_name":"ТВ7 №1","message":"Опрос завершён","level":"info","progress":{"phase":"hourly","current":72,"total":72},"progress_id":"poll-1"}]' -- \
  "$tool" api get_scheduler_journal "${t[@]}" "$url" 1
check_prefix get_scheduler_journal-before 0 '[{"timestamp":"2025-02-28T23:50:00Z"' -- \
  "$tool" api get_scheduler_journal "${t[@]}" "$url" 1 "2025-03-01 05:00:00+05:00"
# After the journal checks: starting the scheduler adds an entry.
check scheduler_control 0 "ok" -- "$tool" api scheduler_control "${t[@]}" "$url" start
check_prefix get_recent_readings 0 '[{"device_id":' -- "$tool" api get_recent_readings "${t[@]}" "$url" 20
check_prefix query_readings 0 '[{"device_id":"de000000-0000-4000-8000-000000000001","timestamp":"2025-02-28T23:00:00Z","data_type":"hourly"' -- \
  "$tool" api query_readings "${t[@]}" "$url" "$dev" 2025-02-28T23:00:00.5Z 2025-03-01T00:00:00Z hourly
check list_reading_overrides 0 '[]' -- "$tool" api list_reading_overrides "${t[@]}" "$url" "$dev" 2025-02-28T00:00:00Z 2025-03-01T00:00:00Z
check_prefix get_poll_config 0 '{' -- "$tool" api get_poll_config "${t[@]}" "$url"
check_prefix list_roles 0 '[{"id":' -- "$tool" api list_roles "${t[@]}" "$url"
check_prefix list_users 0 '{"users":[' -- "$tool" api list_users "${t[@]}" "$url"
check_prefix me 0 '{"id":' -- "$tool" api me "${t[@]}" "$url"

# update_schedule reads the schedule on stdin and prints the stored one.
first="$("$tool" api list_schedules "${t[@]}" "$url" | sed 's/^\[//; s/},{"id".*$/}/')"
renamed="$(sed 's/"name":"[^"]*"/"name":"Ночной опрос"/' <<<"$first")"
check update_schedule 0 "1" -- bash -c 'printf "%s" "$1" | "$2" api update_schedule --token test-token "$3" | grep -c "\"name\":\"Ночной опрос\""' _ "$renamed" "$tool" "$url"
check_stdin update_schedule-bad 1 "" '{"id":1}' -- "$tool" api update_schedule "${t[@]}" "$url"

# Failures: the display line, then the debug line.
check no-token 1 "$no_token" -- "$tool" api list_devices "$url"
check wrong-token 1 "Server 401: $invalid
Server(401, \"{\\\"error\\\":\\\"Токен недействителен\\\",\\\"code\\\":\\\"invalid_token\\\"}\")" -- "$tool" api list_devices --token nope "$url"
check me-wrong-token 1 'Auth: Токен недействителен
Auth(AuthError { error: "Токен недействителен", code: InvalidToken, missing_permission: None })' -- "$tool" api me --token nope "$url"
fake_ctl fault '{"endpoint":"GET /api/devices","status":200,"body":"{}"}'
check undecodable 1 'Network: error decoding response body: invalid type: map, expected a sequence at line 1 column 0
Network("error decoding response body: invalid type: map, expected a sequence at line 1 column 0")' -- \
  "$tool" api list_devices "${t[@]}" "$url"
fake_ctl fault '{"endpoint":"GET /api/roles","status":201,"body":"[]"}'
check roles-201 0 '[]' -- "$tool" api list_roles "${t[@]}" "$url"
check_prefix bad-url 1 'Network: invalid URL: scheme `ftp` is not http or https' -- "$tool" api list_devices "${t[@]}" "ftp://127.0.0.1:1"

# The joint load prints both results, each on its own line.
fake_ctl fault '{"endpoint":"GET /api/readings/overrides","status":500,"body":"boom"}'
check_prefix readings_with_overrides 1 'readings [{"device_id":"de000000-0000-4000-8000-000000000001","timestamp":"2025-02-28T23:00:00Z"' -- \
  "$tool" api readings_with_overrides "${t[@]}" "$url" "$dev" 2025-02-28T23:00:00Z 2025-03-01T00:00:00Z
fake_ctl fault '{"endpoint":"GET /api/readings/overrides","status":500,"body":"boom"}'
check readings_with_overrides-overrides 1 'overrides Server 500: boom' -- \
  bash -c '"$@" | tail -n 1; exit "${PIPESTATUS[0]}"' _ "$tool" api readings_with_overrides "${t[@]}" "$url" "$dev" 2025-02-28T23:00:00Z 2025-03-01T00:00:00Z
check readings_with_overrides-ok 0 'overrides []' -- \
  bash -c '"$@" | tail -n 1; exit "${PIPESTATUS[0]}"' _ "$tool" api readings_with_overrides "${t[@]}" "$url" "$dev" 2025-02-28T23:00:00Z 2025-03-01T00:00:00Z

# Malformed arguments and usage.
check bad-uuid 1 "" -- "$tool" api query_readings "${t[@]}" "$url" nope 2025-02-28T00:00:00Z 2025-03-01T00:00:00Z
check bad-time 1 "" -- "$tool" api list_reading_overrides "${t[@]}" "$url" "$dev" yesterday 2025-03-01T00:00:00Z
check bad-type 1 "" -- "$tool" api query_readings "${t[@]}" "$url" "$dev" 2025-02-28T00:00:00Z 2025-03-01T00:00:00Z weekly
check bad-limit 1 "" -- "$tool" api get_scheduler_journal "${t[@]}" "$url" 4294967296
check unknown-op 2 "" -- "$tool" api list_everything "$url"
check missing-arg 2 "" -- "$tool" api scheduler_control "${t[@]}" "$url"
check no-base 2 "" -- "$tool" api list_devices
finish

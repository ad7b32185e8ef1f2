#!/usr/bin/env bash
# dravik-quorin-inspect records: the client's reply records as the record
# layer reads them, written back in declaration order.
tool="$1"
. "$(dirname "$0")/../lumbra2-inspect/testlib.sh"

entry='{"timestamp":"2025-02-28T10:00:00+05:00","message":"Опрос завершён","level":"info"}'
full='["2025-02-28T05:00:00Z","Часовые","6F1C8A2E-3B4D-4E5F-8A9B-0C1D2E3F4A5B","ТВ7","m","warn",{"phase":"p","current":1,"total":2},"p-1"]'

check_stdin journal-minimal 0 '{"timestamp":"2025-02-28T05:00:00Z","rule_name":null,"device_id":null,"device_name":null,"message":"Опрос завершён","level":"info","progress":null,"progress_id":null}' \
  "$entry" -- "$tool" records decode SchedulerJournalDto
check_stdin journal-positional 0 '{"timestamp":"2025-02-28T05:00:00Z","rule_name":"Часовые","device_id":"6f1c8a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b","device_name":"ТВ7","message":"m","level":"warn","progress":{"phase":"p","current":1,"total":2},"progress_id":"p-1"}' \
  "$full" -- "$tool" records decode SchedulerJournalDto
check_stdin journal-short-array 1 'invalid length 5, expected struct SchedulerJournalDto with 8 elements at line 1 column 43' \
  '["2025-02-28T05:00:00Z",null,null,null,"m"]' -- "$tool" records decode SchedulerJournalDto
check_stdin journal-no-level 1 'missing field `level` at line 1 column 50' \
  '{"timestamp":"2025-02-28T05:00:00Z","message":"m"}' -- "$tool" records decode SchedulerJournalDto
check_stdin journal-list 1 'missing field `level` at line 1 column 148' \
  "[$entry,{\"timestamp\":\"2025-02-28T05:00:00Z\",\"message\":\"m\"}]" -- "$tool" records decode SchedulerJournalDto --list
check_stdin journal-list-empty 0 '[]' '[]' -- "$tool" records decode SchedulerJournalDto --list

check_stdin status-extra-key 0 '{"state":"running","active_rules":2,"running_polls":0,"journal":[]}' \
  '{"version":"1.4","state":"running","active_rules":2,"running_polls":0,"journal":[]}' -- "$tool" records decode SchedulerStatusResponse
check_stdin status-short-array 1 'invalid length 3, expected struct SchedulerStatusResponse with 4 elements at line 1 column 14' \
  '["paused",1,0]' -- "$tool" records decode SchedulerStatusResponse
check_stdin status-wrong-type 1 'invalid type: string "x", expected struct SchedulerStatusResponse at line 1 column 3' \
  '"x"' -- "$tool" records decode SchedulerStatusResponse

check_stdin import 0 '{"imported":3,"skipped":1,"errors":["Строка 2: нет номера"]}' \
  '{"errors":["Строка 2: нет номера"],"skipped":1,"imported":3}' -- "$tool" records decode XlsImportResponse
check_stdin import-no-errors 1 'missing field `errors` at line 1 column 26' \
  '{"imported":3,"skipped":1}' -- "$tool" records decode XlsImportResponse
check_stdin import-duplicate 1 'duplicate field `imported` at line 1 column 24' \
  '{"imported":3,"imported":4,"skipped":1,"errors":[]}' -- "$tool" records decode XlsImportResponse

check unknown-record 2 '' -- "$tool" records decode Device
check no-record 2 '' -- "$tool" records decode
finish

#!/usr/bin/env bash
# Times `quorin-wire decode Reading --list` against nlohmann_roundtrip on the
# same body of 20,000 readings (about 15 MB), with peak memory, best of RUNS.
#   bench/time_readings_cli.sh BUILD_DIR [RUNS]
set -euo pipefail
build="${1:?usage: time_readings_cli.sh BUILD_DIR [RUNS]}"
runs="${2:-3}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp/body.json" <<'PY'
import sys
units = ["°C", "м3", "Гкал", "МПа", "ч"]
statuses = ['"ok"', '"timeout"', '{"device_error":"Ошибка 5"}']
out = []
for r in range(20000):
    values = []
    for v in range(10):
        s = '{"name":"param_%d","value":%.6f,"unit":"%s"' % (v, r * 0.37 + v * 11.125, units[v % 5])
        if v % 4 == 0: s += ',"raw_value":%d' % (r * 7 + v)
        if v % 10 == 9: s += ',"text_value":"н/д"'
        values.append(s + "}")
    out.append('{"device_id":"%08x-0000-4000-8000-%012x","timestamp":"2024-01-%02dT%02d:00:00Z",'
               '"data_type":"hourly","values":[%s],"status":%s}'
               % (r % 300, r % 300, 10 + r % 20, 10 + r % 14, ",".join(values), statuses[r % 3]))
open(sys.argv[1], "w", encoding="utf-8").write("[" + ",".join(out) + "]")
PY
size=$(stat -c %s "$tmp/body.json")
# Best wall time (s) and the peak resident size (kB) of that run.
measure() {
  local best="" rss=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$tmp/t" "$@" < "$tmp/body.json" > "$tmp/out"
    read -r t m < "$tmp/t"
    if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$t; rss=$m; fi
  done
  echo "$best $rss"
}
read -r ours ours_rss < <(measure "$build/bin/quorin-wire" decode Reading --list)
read -r peer peer_rss < <(measure "$build/bench/nlohmann_roundtrip")
awk -v s="$size" -v a="$ours" -v b="$peer" -v ra="$ours_rss" -v rb="$peer_rss" 'BEGIN{
  printf "body: %.1f MB\n", s / 1e6
  printf "quorin-wire decode Reading --list: %.3f s, peak %.1f MB (%.2fx the body)\n", a, ra / 1024, ra * 1024 / s
  printf "nlohmann_roundtrip:                %.3f s, peak %.1f MB\n", b, rb / 1024
  printf "time ours / peer: %.2f\n", a / b }'

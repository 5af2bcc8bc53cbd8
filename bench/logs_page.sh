#!/usr/bin/env bash
# Times one large log page: `tavro --json logs` (NDJSON) and the human rendering, both
# fetched from a local server, against `jq -c` projecting the same 18 members from the
# same file. Prints wall time and peak memory of each and the ratios.
#
# usage: bench/logs_page.sh [ROWS] [RUNS]      (build first: scripts/build normal)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-100000}
runs=${2:-3}
tavro="$root/build/tavro"
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy NO_PROXY no_proxy

python3 "$root/bench/logs_page_server.py" "$rows" "$work/page.json" "$work/port" &
server=$!
for _ in $(seq 1 600); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
bytes=$(stat -c %s "$work/page.json")
echo "page: $rows rows, $bytes bytes"

export TAVRO_API_TOKEN=bench-token TAVRO_API="http://127.0.0.1:$port" HOME="$work"
projection='.[] | {id, ts: .createdAt, ts_origin: .tsOrigin, ts_observed: .tsObserved,
  time: ((.createdAt / 1000000000) | todate), level, severity: .severityNumber, source, stream,
  process, instance, resource: .resourceId, component, node: .nodeId, message, attributes,
  trace_id: .traceId, span_id: .spanId}'

# best wall seconds and the peak RSS (KiB) of that run, over $runs runs
measure() {
  local best="" mem=""
  for _ in $(seq 1 "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    read -r secs kib <"$work/t"
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; mem=$kib; fi
  done
  echo "$best $mem"
}

read -r j_s j_m < <(measure "$tavro" --json logs --platform --no-follow --limit "$rows")
read -r h_s h_m < <(measure "$tavro" logs --platform --no-follow --limit "$rows" --no-color)
read -r q_s q_m < <(measure jq -c "$projection" "$work/page.json")

printf '%-22s %8s %10s\n' run "wall s" "peak MiB"
printf '%-22s %8s %10.1f\n' "tavro --json (NDJSON)" "$j_s" "$(echo "$j_m/1024" | bc -l)"
printf '%-22s %8s %10.1f\n' "tavro (human)" "$h_s" "$(echo "$h_m/1024" | bc -l)"
printf '%-22s %8s %10.1f\n' "jq -c (same members)" "$q_s" "$(echo "$q_m/1024" | bc -l)"
awk -v j="$j_s" -v h="$h_s" -v q="$q_s" -v jm="$j_m" -v hm="$h_m" -v b="$bytes" 'BEGIN {
  printf "jq / tavro --json wall: %.2fx   jq / tavro human wall: %.2fx\n", q / j, q / h;
  printf "peak / body: --json %.2fx   human %.2fx\n", jm * 1024 / b, hm * 1024 / b }'

#!/usr/bin/env bash
# Times one large log page: `tavro --json logs` (NDJSON) and the human rendering, both
# fetched from a local server, against `jq -c` projecting the same 18 members from the
# same file; then the peak memory of a hostile page of about 50 MB of empty rows
# ([{},{},...]). Rounds alternate their order; the figures are medians.
#
# usage: bench/logs_page.sh [ROWS] [ROUNDS]      (build first: scripts/build normal)
#   TAVRO=path     the tavro to measure (default build/tavro)
#   BASELINE=path  another tavro measured in the same rounds, e.g. a build of main
#                  (its output must be byte-identical; it is not run on the hostile page)
#   EMPTY_MB=n     size of the hostile page (default 50; 0 skips it)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
rows=${1:-100000}
rounds=${2:-5}
tavro=${TAVRO:-$root/build/tavro}
baseline=${BASELINE:-}
empty_mb=${EMPTY_MB:-50}
bench_work

# serve KIND COUNT NAME: starts a page server and sets `port` to its port
serve() {
  bench_serve -q "$work/$3.port" logs_page_server.py "$1" "$2" "$work/$3.json" "$work/$3.port"
}

serve rows "$rows" page
bytes=$(stat -c %s "$work/page.json")
echo "page: $rows rows, $bytes bytes; $rounds rounds"
projection='.[] | {id, ts: .createdAt, ts_origin: .tsOrigin, ts_observed: .tsObserved,
  time: ((.createdAt / 1000000000) | todate), level, severity: .severityNumber, source, stream,
  process, instance, resource: .resourceId, component, node: .nodeId, message, attributes,
  trace_id: .traceId, span_id: .spanId}'

# run NAME CMD...: one measured run, appends "seconds kib" to $work/NAME
run() {
  local name=$1 start end kib
  shift
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  kib=$(tail -n 1 "$work/rss")
  echo "$(( (end - start) / 1000 )) $kib" >>"$work/$name"
}

median() {  # median of column $2 of file $1
  sort -n -k "$2" "$1" | awk -v c="$2" '{v[NR]=$c} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

if [ -n "$baseline" ]; then
  for mode in json human; do
    args=(logs --platform --no-follow --limit "$rows" --no-color)
    [ $mode = json ] && args=(--json logs --platform --no-follow --limit "$rows")
    TAVRO_API="http://127.0.0.1:$port" "$tavro" "${args[@]}" >"$work/$mode.new" 2>/dev/null
    TAVRO_API="http://127.0.0.1:$port" "$baseline" "${args[@]}" >"$work/$mode.base" 2>/dev/null
    cmp -s "$work/$mode.new" "$work/$mode.base" || { echo "output differs from the baseline ($mode)" >&2; exit 1; }
  done
  echo "output: byte-identical to the baseline in both modes"
fi

names=(json human jq)
[ -n "$baseline" ] && names+=(base_json base_human)
export TAVRO_API="http://127.0.0.1:$port"
for r in $(seq 1 "$rounds"); do
  order=("${names[@]}")
  if [ $((r % 2)) -eq 0 ]; then order=($(printf '%s\n' "${names[@]}" | tac)); fi
  for n in "${order[@]}"; do
    case $n in
      json) run json "$tavro" --json logs --platform --no-follow --limit "$rows" ;;
      human) run human "$tavro" logs --platform --no-follow --limit "$rows" --no-color ;;
      jq) run jq jq -c "$projection" "$work/page.json" ;;
      base_json) run base_json "$baseline" --json logs --platform --no-follow --limit "$rows" ;;
      base_human) run base_human "$baseline" logs --platform --no-follow --limit "$rows" --no-color ;;
    esac
  done
done

printf '%-24s %9s %10s %12s\n' run "wall s" "peak MiB" "peak/body"
declare -A wall
for n in "${names[@]}"; do
  us=$(median "$work/$n" 1)
  kib=$(median "$work/$n" 2)
  wall[$n]=$us
  case $n in
    json) label="tavro --json (NDJSON)" ;; human) label="tavro (human)" ;; jq) label="jq -c (same members)" ;;
    base_json) label="baseline --json" ;; base_human) label="baseline (human)" ;;
  esac
  awk -v l="$label" -v us="$us" -v k="$kib" -v b="$bytes" \
    'BEGIN { printf "%-24s %9.3f %10.1f %11.2fx\n", l, us / 1e6, k / 1024, k * 1024 / b }'
done
awk -v j="${wall[json]}" -v h="${wall[human]}" -v q="${wall[jq]}" \
  'BEGIN { printf "jq / tavro --json: %.1fx   jq / tavro human: %.1fx\n", q / j, q / h }'
if [ -n "$baseline" ]; then
  awk -v j="${wall[base_json]}" -v h="${wall[base_human]}" -v q="${wall[jq]}" \
    'BEGIN { printf "jq / baseline --json: %.1fx   jq / baseline human: %.1fx\n", q / j, q / h }'
fi

if [ "$empty_mb" -gt 0 ]; then
  serve empty $((empty_mb * 1000 * 1000)) empty
  ebytes=$(stat -c %s "$work/empty.json")
  export TAVRO_API="http://127.0.0.1:$port"
  for _ in 1 2 3; do
    run empty_json "$tavro" --json logs --platform --no-follow
    run empty_human "$tavro" logs --platform --no-follow --no-color
  done
  echo "hostile page: $ebytes bytes of empty rows"
  for n in empty_json empty_human; do
    awk -v l="$n" -v us="$(median "$work/$n" 1)" -v k="$(median "$work/$n" 2)" -v b="$ebytes" \
      'BEGIN { printf "%-24s %9.3f %10.1f %11.2fx\n", l, us / 1e6, k / 1024, k * 1024 / b }'
  done
fi

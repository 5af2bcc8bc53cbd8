#!/usr/bin/env bash
# Times large log pages of several shapes: `tavro --json logs` (NDJSON) and the human
# rendering, both fetched from a local server, against `jq -c` projecting the same 18
# members from the same file; with BASELINE, also counts the instructions of one run of
# each (callgrind, which the load of the machine does not change) against that build;
# then the peak memory of a hostile page of about 50 MB of empty rows ([{},{},...]).
# Rounds alternate their order; the figures are medians. Every timed run is pinned to one
# CPU (CPU=N, else the last one) and the page server to another (SERVER_CPU=N, else the
# one before), so that neither waits for the other's core; the CPU time (user + system) of
# each run is shown beside its wall time. The ratios to jq are of wall times, which other
# work on the machine still stretches: compare them on a quiet machine. The shapes (see
# bench/logs_page_server.py): rows (attributes of two numbers), shuffled and sorted (10
# scalars and an array, keys out of order or in order), scalars (20), otel (10 keys, one
# a nested object, one an array), long (messages and attributes of a few KiB; ROWS / 10
# of them).
#
# usage: bench/logs_page.sh [ROWS] [ROUNDS]      (build first: scripts/build normal)
#   TAVRO=path     the tavro to measure (default build/tavro)
#   BASELINE=path  another tavro measured in the same rounds, whose instructions are the
#                  goal: the build before issues 24 and 25 (a5a727a); its output must be
#                  byte-identical
#   SHAPES="..."   the shapes to run (default all)
#   EMPTY_MB=n     size of the hostile page (default 50; 0 skips it)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
rows=${1:-100000}
rounds=${2:-5}
tavro=${TAVRO:-$root/build/tavro}
baseline=${BASELINE:-}
shapes=${SHAPES:-rows shuffled sorted scalars otel long}
empty_mb=${EMPTY_MB:-50}
bench_work

server_cpu=${SERVER_CPU:-$(((bench_cpu + $(nproc) - 1) % $(nproc)))}

# serve KIND COUNT NAME: starts a page server, pinned to its CPU, and sets `port` to its port
serve() {
  bench_serve -q "$work/$3.port" logs_page_server.py "$1" "$2" "$work/$3.json" "$work/$3.port"
  taskset -a -p -c "$server_cpu" "${bench_servers[-1]}" >/dev/null
}

# stop: ends the server started last
stop() {
  kill "${bench_servers[-1]}" 2>/dev/null || true
  unset 'bench_servers[-1]'
}

projection='.[] | {id, ts: .createdAt, ts_origin: .tsOrigin, ts_observed: .tsObserved,
  time: ((.createdAt / 1000000000) | todate), level, severity: .severityNumber, source, stream,
  process, instance, resource: .resourceId, component, node: .nodeId, message, attributes,
  trace_id: .traceId, span_id: .spanId}'

# run NAME CMD...: one measured run, pinned; appends "cpu_s wall_s peak_kib" to $work/NAME
run() {
  local name=$1
  shift
  bench_pinned "$work/$name" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
}

# instructions BINARY ARGS...: the instructions of one run, or nothing without valgrind
instructions() {
  command -v valgrind >/dev/null || return 0
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

args_json=(--json logs --platform --no-follow --limit "$rows")
args_human=(logs --platform --no-follow --limit "$rows" --no-color)

for shape in $shapes; do
  # Rows of a few KiB: a tenth as many keep the page below the 256 MiB bound.
  n=$rows
  [ "$shape" = long ] && n=$((rows / 10))
  serve "$shape" "$n" "$shape"
  export TAVRO_API="http://127.0.0.1:$port"
  bytes=$(stat -c %s "$work/$shape.json")
  echo
  echo "== $shape: $n rows, $bytes bytes; $rounds rounds"
  if [ -n "$baseline" ]; then
    for mode in json human; do
      declare -n a="args_$mode"
      "$tavro" "${a[@]}" >"$work/$mode.new" 2>/dev/null
      "$baseline" "${a[@]}" >"$work/$mode.base" 2>/dev/null
      unset -n a
      cmp -s "$work/$mode.new" "$work/$mode.base" || { echo "output differs from the baseline ($shape, $mode)" >&2; exit 1; }
    done
    echo "output: byte-identical to the baseline in both modes"
  fi
  names=(json human jq)
  [ -n "$baseline" ] && names+=(base_json base_human)
  rm -f "$work"/{json,human,jq,base_json,base_human}
  for r in $(seq 1 "$rounds"); do
    order=("${names[@]}")
    if [ $((r % 2)) -eq 0 ]; then mapfile -t order < <(printf '%s\n' "${names[@]}" | tac); fi
    for n in "${order[@]}"; do
      case $n in
        json) run json "$tavro" "${args_json[@]}" ;;
        human) run human "$tavro" "${args_human[@]}" ;;
        jq) run jq jq -c "$projection" "$work/$shape.json" ;;
        base_json) run base_json "$baseline" "${args_json[@]}" ;;
        base_human) run base_human "$baseline" "${args_human[@]}" ;;
      esac
    done
  done
  printf '%-24s %9s %9s %10s %12s\n' run "wall s" "CPU s" "peak MiB" "peak/body"
  declare -A wall=()
  for n in "${names[@]}"; do
    cpu=$(bench_median "$work/$n" 1)
    s=$(bench_median "$work/$n" 2)
    kib=$(bench_median "$work/$n" 3)
    wall[$n]=$s
    case $n in
      json) label="tavro --json (NDJSON)" ;; human) label="tavro (human)" ;; jq) label="jq -c (same members)" ;;
      base_json) label="baseline --json" ;; base_human) label="baseline (human)" ;;
    esac
    awk -v l="$label" -v s="$s" -v c="$cpu" -v k="$kib" -v b="$bytes" \
      'BEGIN { printf "%-24s %9.3f %9.3f %10.1f %11.2fx\n", l, s, c, k / 1024, k * 1024 / b }'
  done
  # The goal against jq was set on the OpenTelemetry-like page.
  goal=""
  [ "$shape" = otel ] && goal=15
  awk -v j="${wall[json]}" -v h="${wall[human]}" -v q="${wall[jq]}" -v g="$goal" 'BEGIN {
    printf "jq / tavro --json: %.1fx", q / j
    if (g != "") printf " (goal >= %sx: %s; wall times, for a quiet machine)", g, (q / j >= g ? "met" : "NOT met")
    printf "   jq / tavro human: %.1fx\n", q / h }'
  if [ -n "$baseline" ]; then
    awk -v j="${wall[base_json]}" -v h="${wall[base_human]}" -v q="${wall[jq]}" \
      'BEGIN { printf "jq / baseline --json: %.1fx   jq / baseline human: %.1fx\n", q / j, q / h }'
    printf '%-7s %15s %15s %8s %s\n' mode instructions baseline ratio goal
    for mode in json human; do
      declare -n a="args_$mode"
      inew=$(instructions "$tavro" "${a[@]}")
      iold=$(instructions "$baseline" "${a[@]}")
      unset -n a
      awk -v m="$mode" -v n="$inew" -v o="$iold" 'BEGIN {
        if (n == "" || o == "") { printf "%-7s %15s %15s %8s %s\n", m, "-", "-", "-", "(no valgrind)"; exit }
        printf "%-7s %15s %15s %7.3fx <= 1.02x: %s\n", m, n, o, n / o, (n / o <= 1.02 ? "met" : "NOT met") }'
    done
  fi
  stop
  rm -f "$work/$shape.json"
done

if [ "$empty_mb" -gt 0 ]; then
  serve empty $((empty_mb * 1000 * 1000)) empty
  ebytes=$(stat -c %s "$work/empty.json")
  export TAVRO_API="http://127.0.0.1:$port"
  for _ in 1 2 3; do
    run empty_json "$tavro" --json logs --platform --no-follow
    run empty_human "$tavro" logs --platform --no-follow --no-color
  done
  echo
  echo "hostile page: $ebytes bytes of empty rows"
  for n in empty_json empty_human; do
    awk -v l="$n" -v s="$(bench_median "$work/$n" 2)" -v c="$(bench_median "$work/$n" 1)" \
      -v k="$(bench_median "$work/$n" 3)" -v b="$ebytes" \
      'BEGIN { printf "%-24s %9.3f %9.3f %10.1f %11.2fx\n", l, s, c, k / 1024, k * 1024 / b }'
  done
fi

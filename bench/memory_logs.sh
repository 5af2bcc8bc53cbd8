#!/usr/bin/env bash
# Peak memory (the maximum resident set size that /usr/bin/time reports) of `tavro logs`
# on pages of hostile shape, served from a local server, with the goals:
#   (a) one row whose "attributes" nests 120 objects (keys out of order) around a 4 MB
#       string, against the same row one level deep: within 1.25x, human and --json;
#   (b) `logs -q ... --context` with a hit page of 200 rows, every window answering the
#       same 100,000-row page (about 23 MB), against one plain read of that page: within
#       2x, human and --json.
# Then, without a goal, the peak per byte of body of rows whose attributes have other
# hostile shapes of about 16 MB: deep nesting with keys in order and out of order, one
# object of a million members out of order, deep arrays.
# Each figure is the median of ROUNDS runs.
#
# usage: bench/memory_logs.sh [ROUNDS]      (build first: scripts/build normal)
#   TAVRO=path     the tavro to measure (default build/tavro)
#   BASELINE=path  another tavro measured the same way, e.g. a build of main
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
rounds=${1:-3}
tavro=${TAVRO:-$root/build/tavro}
baseline=${BASELINE:-}
bench_work

# serve NAME ARGS...: starts a page server and sets `port` to its port (NAME must be new)
serve() {
  local name=$1
  shift
  bench_serve -q "$work/$name.port" memory_logs_server.py "$@" "$work/$name.json" "$work/$name.port"
}

# peak PORT BINARY ARGS...: the median peak (KiB) of ROUNDS runs
peak() {
  local port=$1 bin=$2
  shift 2
  for _ in $(seq 1 "$rounds"); do
    TAVRO_API="http://127.0.0.1:$port" /usr/bin/time -f "%M" -o "$work/rss" "$bin" "$@" \
      >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    tail -n 1 "$work/rss"
  done | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

# ratio_rows BINARY NAME RUN GOAL PORT ARGS BASE_PORT BASE_ARGS: for each output mode, the
# median peak of BINARY with the array named ARGS against PORT, the same with BASE_ARGS
# against BASE_PORT, and their ratio against GOAL, one row labelled NAME and RUN
ratio_rows() {
  local bin=$1 name=$2 run=$3 goal=$4 port=$5 base_port=$7 mode measured base
  local -n run_args=$6 base_args=$8
  for mode in human json; do
    local j=()
    [ $mode = json ] && j=(--json)
    base=$(peak "$base_port" "$bin" "${j[@]}" "${base_args[@]}")
    measured=$(peak "$port" "$bin" "${j[@]}" "${run_args[@]}")
    awk -v b="$name" -v n="$run ($mode)" -v a="$measured" -v r="$base" -v g="$goal" 'BEGIN {
      printf "%-9s %-34s %10.1f %10.1f %7.2fx %s\n", b, n, a / 1024, r / 1024, a / r,
        "<= " g "x: " (a / r <= g + 0 ? "met" : "NOT met") }'
  done
}

bins=("$tavro")
names=(tavro)
if [ -n "$baseline" ]; then bins+=("$baseline"); names+=(baseline); fi

serve nested-1 nested 1 4000000
flat_port=$port
serve nested-120 nested 120 4000000
deep_port=$port
serve ctx context 100000 200
ctx_port=$port
shapes=(deep:2800000 unordered:1400000 wide:1400000 arrays:8000000)
declare -A shape_port
for s in "${shapes[@]}"; do
  serve "shape-${s%%:*}" shape "${s%%:*}" "${s##*:}"
  shape_port[${s%%:*}]=$port
done
echo "nested row: $(stat -c %s "$work/nested-1.json") bytes at depth 1, $(stat -c %s "$work/nested-120.json") at depth 120"
echo "context: window page of 100000 rows, $(stat -c %s "$work/ctx.json") bytes; 200 hits; $rounds rounds"

one=(logs --project p -a web --since 1h --no-color)
# shellcheck disable=SC2034  # ctx and plain are read through ratio_rows
ctx=(logs --project p -a web -q x --context 30s --limit 100000 --no-color)
# shellcheck disable=SC2034
plain=(logs --project p -a web --since 1h --limit 100000 --no-color)
printf '%-9s %-34s %10s %10s %8s %s\n' binary run "peak MiB" "vs MiB" ratio goal
for i in "${!bins[@]}"; do
  ratio_rows "${bins[$i]}" "${names[$i]}" "nested 120 vs depth 1" 1.25 "$deep_port" one "$flat_port" one
  ratio_rows "${bins[$i]}" "${names[$i]}" "context vs one plain read" 2 "$ctx_port" ctx "$ctx_port" plain
done

printf '\n%-9s %-26s %10s %10s %10s %5s\n' binary "shape (human)" "peak MiB" "body MiB" peak/body rows
for i in "${!bins[@]}"; do
  for s in "${shapes[@]}"; do
    name=${s%%:*}
    bytes=$(stat -c %s "$work/shape-$name.json")
    kib=$(peak "${shape_port[$name]}" "${bins[$i]}" "${one[@]}")
    rows=$(grep -o '^[0-9]* rows' "$work/err" | cut -d' ' -f1)  # 0: the page was lost
    awk -v b="${names[$i]}" -v n="$name (${s##*:})" -v k="$kib" -v s="$bytes" -v r="$rows" 'BEGIN {
      printf "%-9s %-26s %10.1f %10.1f %9.1fx %5s\n", b, n, k / 1024, s / 1048576, k * 1024 / s, r }'
  done
done

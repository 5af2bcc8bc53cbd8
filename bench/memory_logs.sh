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
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
tavro=${TAVRO:-$root/build/tavro}
baseline=${BASELINE:-}
work=$(mktemp -d)
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; done; rm -rf "$work"' EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy NO_PROXY no_proxy
export TAVRO_API_TOKEN=bench-token HOME="$work"

# serve NAME ARGS...: starts a page server and sets `port` to its port (NAME must be new)
serve() {
  local name=$1
  shift
  python3 "$root/bench/memory_logs_server.py" "$@" "$work/$name.json" "$work/$name.port" >/dev/null 2>&1 &
  servers+=($!)
  for _ in $(seq 1 600); do [ -s "$work/$name.port" ] && break; sleep 0.1; done
  port=$(cat "$work/$name.port")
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
ctx=(logs --project p -a web -q x --context 30s --limit 100000 --no-color)
plain=(logs --project p -a web --since 1h --limit 100000 --no-color)
printf '%-9s %-34s %10s %10s %8s %s\n' binary run "peak MiB" "vs MiB" ratio goal
for i in "${!bins[@]}"; do
  bin=${bins[$i]}
  for mode in human json; do
    j=()
    [ $mode = json ] && j=(--json)
    flat=$(peak "$flat_port" "$bin" "${j[@]}" "${one[@]}")
    deep=$(peak "$deep_port" "$bin" "${j[@]}" "${one[@]}")
    awk -v b="${names[$i]}" -v m="$mode" -v a="$deep" -v r="$flat" 'BEGIN {
      printf "%-9s %-34s %10.1f %10.1f %7.2fx %s\n", b, "nested 120 vs depth 1 (" m ")", a / 1024,
        r / 1024, a / r, (a / r <= 1.25 ? "<= 1.25x: met" : "<= 1.25x: NOT met") }'
  done
  for mode in human json; do
    j=()
    [ $mode = json ] && j=(--json)
    single=$(peak "$ctx_port" "$bin" "${j[@]}" "${plain[@]}")
    merged=$(peak "$ctx_port" "$bin" "${j[@]}" "${ctx[@]}")
    awk -v b="${names[$i]}" -v m="$mode" -v a="$merged" -v r="$single" 'BEGIN {
      printf "%-9s %-34s %10.1f %10.1f %7.2fx %s\n", b, "context vs one plain read (" m ")", a / 1024,
        r / 1024, a / r, (a / r <= 2 ? "<= 2x: met" : "<= 2x: NOT met") }'
  done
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

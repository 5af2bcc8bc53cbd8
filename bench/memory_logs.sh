#!/usr/bin/env bash
# Peak memory (the maximum resident set size that /usr/bin/time reports) of `tavro logs`
# on pages of hostile shape, served from a local server, each figure beside its goal:
#   (a) one row whose "attributes" nests 120 objects (keys out of order) around a 4 MB
#       string, against the same row one level deep: within 1.25x, human and --json;
#   (b) `logs -q ... --context` with a hit page of 200 rows, every window answering the
#       same 100,000-row page (about 23 MB), against one plain read of that page: within
#       2x, human and --json;
#   (c) pages of about 64 MiB of hostile shape: one row whose attributes nest 5.6 million
#       objects with their keys out of order at every level ({"b":1,"a":...}), nest
#       objects in order, hold one object of 4.8 million members out of order, nest arrays
#       (with and without blanks), hold numbers whose canonical text is 3.6 times longer,
#       or hold one member of 64 MiB of bytes that are no UTF-8 (each stands for U+FFFD,
#       three bytes); one row whose message is a 64 MiB string, or 64 MiB of such bytes;
#       one row whose id is 64 MiB of such bytes, read once, followed (the same page at
#       each poll, for about 7 s) and as the window of a hit (--context); 4.2 million rows
#       of one field; a million rows whose id is 60 such bytes; rows whose attributes nest
#       objects 60 KB deep, keys out of order (each put in canonical form as it is read);
#       pages of many short rows ({"id":"0"},{"id":"1"},..., {},{},... and 1,1,...), each
#       read once, followed and as the window of a hit: at most 3 times the body plus 32
#       bytes a row, human and --json (SHAPES=name,... runs only those shapes).
# With BASELINE set to the build before the reading of nested members (README,
# Benchmarks), it also times
#   (d) the realistic page of 100,000 rows (bench/logs_page_server.py) against that build:
#       at most 1.00x, human and --json (median wall time of ROUNDS alternating runs, and
#       the instructions of one run each when valgrind is installed, which do not depend on
#       the load of the machine).
# Each peak is the median of ROUNDS runs.
#
# usage: bench/memory_logs.sh [ROUNDS]      (build first: scripts/build normal)
#   TAVRO=path     the tavro to measure (default build/tavro)
#   BASELINE=path  another tavro, measured the same way in (a) to (c), and the reference of (d)
#   SHAPE_MB=n     the size of the pages of (c) (default 64)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
rounds=${1:-3}
tavro=${TAVRO:-$root/build/tavro}
baseline=${BASELINE:-}
shape_mb=${SHAPE_MB:-64}
bench_work

# serve SERVER NAME ARGS...: starts a page server and sets `port` to its port (NAME must be new)
serve() {
  local server=$1 name=$2
  shift 2
  bench_serve -q "$work/$name.port" "$server" "$@" "$work/$name.json" "$work/$name.port"
}

# stop: ends the server started last and drops its page
stop() {
  kill "${bench_servers[-1]}" 2>/dev/null || true
  unset 'bench_servers[-1]'
}

# peak PORT BINARY ARGS...: the median peak (KiB) of ROUNDS runs. With `follow` set, each
# run follows for about 7 s and is then stopped.
peak() {
  local port=$1 bin=$2 wrap=()
  shift 2
  [ -n "${follow:-}" ] && wrap=(timeout -s INT 7)
  for _ in $(seq 1 "$rounds"); do
    status=0
    TAVRO_API="http://127.0.0.1:$port" /usr/bin/time -f "%M" -o "$work/rss" "${wrap[@]}" "$bin" "$@" \
      >/dev/null 2>"$work/err" || status=$?
    # A followed run ends by the signal: timeout's status, or the one time reports for it.
    if [ "$status" -ne 0 ] && ! { [ -n "${follow:-}" ] && [ "$status" -eq 124 ]; }; then
      cat "$work/err" >&2
      exit 1
    fi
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

one=(logs --project p -a web --since 1h --no-color)
# shellcheck disable=SC2034  # ctx and plain are read through ratio_rows
ctx=(logs --project p -a web -q x --context 30s --limit 100000 --no-color)
# shellcheck disable=SC2034
plain=(logs --project p -a web --since 1h --limit 100000 --no-color)

echo "== (a) a nested row, (b) context windows"
serve memory_logs_server.py nested-1 nested 1 4000000
flat_port=$port
serve memory_logs_server.py nested-120 nested 120 4000000
deep_port=$port
serve memory_logs_server.py ctx context 100000 200
ctx_port=$port
echo "nested row: $(stat -c %s "$work/nested-1.json") bytes at depth 1, $(stat -c %s "$work/nested-120.json") at depth 120"
echo "context: window page of 100000 rows, $(stat -c %s "$work/ctx.json") bytes; 200 hits; $rounds rounds"
printf '%-9s %-34s %10s %10s %8s %s\n' binary run "peak MiB" "vs MiB" ratio goal
for i in "${!bins[@]}"; do
  ratio_rows "${bins[$i]}" "${names[$i]}" "nested 120 vs depth 1" 1.25 "$deep_port" one "$flat_port" one
  ratio_rows "${bins[$i]}" "${names[$i]}" "context vs one plain read" 2 "$ctx_port" ctx "$ctx_port" plain
done
stop
stop
stop

echo
echo "== (c) pages of about $shape_mb MiB of hostile shape (goal: peak <= 3x the body + 32 bytes a row, both modes)"
bytes=$((shape_mb * 1024 * 1024))
# name:count[:variant] — each count makes a page of about $bytes; the variants of a page
# are read once (one), followed (follow) or as the window of a hit (context)
shapes=("unordered:$((bytes / 12))" "deep:$((bytes / 6))" "wide:$((bytes / 14))"
        "arrays:$((bytes / 2))" "spaced:$((bytes / 3))" "numbers:$((bytes / 5))"
        "attribute:$bytes" "string:$bytes" "invalid:$bytes" "id:$bytes:one" "id:$bytes:follow"
        "id:$bytes:context" "rows:$((bytes / 16))" "ids:$bytes" "small:$bytes")
for short in shortids empty ones; do
  for variant in one follow context; do shapes+=("$short:$bytes:$variant"); done
done
printf '%-9s %-24s %-6s %10s %10s %10s %8s %8s %s\n' binary shape mode "peak MiB" "body MiB" peak/body rows "goal" ""
for s in "${shapes[@]}"; do
  IFS=: read -r name count variant <<<"$s"
  variant=${variant:-one}
  # SHAPES=name,name,...: only those shapes
  [ -z "${SHAPES:-}" ] || [[ ",$SHAPES," == *",$name,"* ]] || continue
  extra=()
  [ "$variant" = context ] && extra=(hits)
  page="$work/shape-$name-$variant"
  bench_serve -q "$page.port" memory_logs_server.py shape "$name" "$count" "$page.json" \
    "$page.port" "${extra[@]}"
  size=$(stat -c %s "$page.json")
  page_rows=$(cat "$page.json.rows")
  args=("${one[@]}")
  follow=""
  case $variant in
    follow) args=(logs --project p -a web --follow --no-color); follow=1 ;;
    context) args=(logs --project p -a web -q x --context 30s --no-color) ;;
  esac
  label="$name ($count)"
  [ "$variant" = one ] || label="$name, $variant"
  for i in "${!bins[@]}"; do
    for mode in human json; do
      j=()
      [ $mode = json ] && j=(--json)
      kib=$(peak "$port" "${bins[$i]}" "${j[@]}" "${args[@]}")
      # The rows read (0: the page was lost), from the cost line or the JSON meta line.
      rows=$(grep -o '^[0-9]* rows\|"rows":[0-9]*' "$work/err" | tail -n 1 | tr -dc 0-9)
      awk -v b="${names[$i]}" -v n="$label" -v m="$mode" -v k="$kib" -v s="$size" -v r="$rows" \
        -v pr="$page_rows" 'BEGIN {
        goal = (3 * s + 32 * pr) / s
        printf "%-9s %-24s %-6s %10.1f %10.1f %9.2fx %8s %7.2fx %s\n", b, n, m, k / 1024,
          s / 1048576, k * 1024 / s, r, goal, (k * 1024 <= goal * s ? "met" : "NOT met") }'
    done
  done
  stop
  rm -f "$page.json"
done
follow=""

echo
if [ -z "$baseline" ]; then
  echo "== (d) the realistic page against the build before: skipped (set BASELINE)"
  exit 0
fi
echo "== (d) the realistic page of 100,000 rows against the build before (goal: <= 1.00x)"
serve logs_page_server.py page rows 100000
export TAVRO_API="http://127.0.0.1:$port"
# shellcheck disable=SC2034  # args_json and args_human are read through `declare -n`
args_json=(--json logs --platform --no-follow --limit 100000)
# shellcheck disable=SC2034
args_human=(logs --platform --no-follow --limit 100000 --no-color)
for mode in json human; do
  declare -n a="args_$mode"
  "$tavro" "${a[@]}" >"$work/$mode.new" 2>/dev/null
  "$baseline" "${a[@]}" >"$work/$mode.base" 2>/dev/null
  cmp -s "$work/$mode.new" "$work/$mode.base" || { echo "output differs from the baseline ($mode)" >&2; exit 1; }
  unset -n a
done
echo "page: $(stat -c %s "$work/page.json") bytes; output byte-identical to the baseline in both modes; $rounds rounds"
# time NAME BINARY ARGS...: appends the wall time (microseconds) of one run to $work/NAME
time_run() {
  local name=$1 start end
  shift
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000)) >>"$work/$name"
}
runs=(new_json new_human base_json base_human)
for r in $(seq 1 "$rounds"); do
  order=("${runs[@]}")
  if [ $((r % 2)) -eq 0 ]; then mapfile -t order < <(printf '%s\n' "${runs[@]}" | tac); fi
  for n in "${order[@]}"; do
    bin=$tavro
    [[ $n == base_* ]] && bin=$baseline
    declare -n a="args_${n#*_}"
    time_run "$n" "$bin" "${a[@]}"
    unset -n a
  done
done
median() { sort -n "$1" | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
# instructions BINARY ARGS...: the instructions of one run, or nothing without valgrind
instructions() {
  command -v valgrind >/dev/null || return 0
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
printf '%-7s %9s %11s %7s %15s %15s %7s %s\n' mode "wall s" "before s" ratio instructions before ratio goal
for mode in json human; do
  declare -n a="args_$mode"
  new=$(median "$work/new_$mode")
  old=$(median "$work/base_$mode")
  inew=$(instructions "$tavro" "${a[@]}")
  iold=$(instructions "$baseline" "${a[@]}")
  unset -n a
  awk -v m="$mode" -v n="$new" -v o="$old" -v in_="$inew" -v io="$iold" 'BEGIN {
    t = n / o
    i = (in_ != "" && io != "") ? in_ / io : 0
    printf "%-7s %9.3f %11.3f %6.2fx %15s %15s %6s  <= 1.00x: %s\n", m, n / 1e6, o / 1e6, t,
      in_ == "" ? "-" : in_, io == "" ? "-" : io, i ? sprintf("%.3fx", i) : "-",
      ((i ? i : t) <= 1.0 ? "met" : "NOT met") }'
done

# shellcheck shell=bash
# What the benchmark scripts share; sourced by bench/*.sh. Sets `root`, the checkout.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# bench_executables [[LABEL=]TAVRO ...]: sets `labels` and `bins` from the arguments
# (default: build/tavro), and builds the first when it is missing.
bench_executables() {
  [ $# -gt 0 ] || set -- "$root/build/tavro"
  labels=() bins=()
  local arg
  for arg in "$@"; do
    if [[ $arg == *=* ]]; then labels+=("${arg%%=*}"); bins+=("${arg#*=}"); else labels+=("$arg"); bins+=("$arg"); fi
  done
  [ -x "${bins[0]}" ] || "$root/scripts/build" normal >/dev/null
}

# bench_cpu: the CPU that timed runs are pinned to (CPU=N, else the last one). A timed run
# goes through bench/pinned.py, which appends its CPU time (user + system), wall time and
# peak memory to a file: bench_pinned OUT COMMAND [ARGS...].
bench_cpu=${CPU:-$(($(nproc) - 1))}
bench_pinned() {
  local out=$1
  shift
  python3 "$root/bench/pinned.py" "$bench_cpu" "$out" "$@"
}

# bench_median FILE COLUMN: the median of that column of FILE's lines.
bench_median() {
  sort -g -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_work: makes the work folder `work`, removed at exit after every server that
# bench_serve started is killed. tavro reads from the local servers with no proxy between,
# a token, and `work` as its HOME.
bench_work() {
  work=$(mktemp -d)
  bench_servers=()
  trap bench_cleanup EXIT
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy NO_PROXY no_proxy
  export TAVRO_API_TOKEN=bench-token HOME="$work"
}

bench_cleanup() {
  local server
  for server in "${bench_servers[@]}"; do kill "$server" 2>/dev/null || true; done
  rm -rf "$work"
}

# bench_serve [-q] PORTFILE SERVER ARGS...: starts bench/SERVER with ARGS (-q: with its
# output thrown away) and sets `port` once the server has written it to PORTFILE.
bench_serve() {
  local quiet=""
  if [ "$1" = -q ]; then quiet=1; shift; fi
  local portfile=$1 server=$2
  shift 2
  (
    [ -z "$quiet" ] || exec >/dev/null 2>&1
    exec python3 "$root/bench/$server" "$@"
  ) &
  bench_servers+=($!)
  for _ in $(seq 1 600); do [ -s "$portfile" ] && break; sleep 0.1; done
  # shellcheck disable=SC2034  # read by the caller
  port=$(cat "$portfile")
}

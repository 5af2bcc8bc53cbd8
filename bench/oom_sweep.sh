#!/usr/bin/env bash
# Running out of memory anywhere: `status`, `pg list` and `projects list`, in both output
# modes, against replies of 8,388,608 zeros (16 MiB, a document of 128 MiB whose freeing
# the JSON library's way needs as much again), under every address-space limit (`ulimit
# -v`) from 190,000 to 330,000 KiB in steps of 5,000. Goal: every run ends with its
# outcome (one error line, or envelope, and its exit code; or its output), never a
# signal. Prints one row per run that misses the goal and a count of outcomes; exits 1
# when any run missed it.
#
# usage: bench/oom_sweep.sh [TAVRO]     (default: build/tavro, built when missing)
#   FROM=190000 TO=330000 STEP=5000 NUMBERS=8388608 bench/oom_sweep.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
from=${FROM:-190000}
to=${TO:-330000}
step=${STEP:-5000}
numbers=${NUMBERS:-8388608}
bench_executables "$@"
tavro=${bins[0]}
bench_work
bench_serve "$work/port" oom_sweep_server.py "$work/port" "$numbers"
export TAVRO_API="http://127.0.0.1:$port"

commands=("--project p1 -a web status" "--project p1 pg list" "projects list")
missed=0
declare -A outcomes
for kib in $(seq "$from" "$step" "$to"); do
  for c in "${commands[@]}"; do
    for mode in human json; do
      read -r -a words <<<"$c"
      [ $mode = json ] && words=(--json "${words[@]}")
      code=0
      (ulimit -v "$kib"; exec "$tavro" "${words[@]}") >/dev/null 2>"$work/err" || code=$?
      lines=$(wc -l <"$work/err")
      verdict=ok
      if [ "$code" -ge 128 ]; then
        verdict="signal $((code - 128))"
      elif [ "$code" -ne 0 ] && [ "$lines" -ne 1 ]; then
        verdict="$lines error lines"
      elif [ "$code" -ne 0 ] && [ $mode = json ] && ! grep -q '^{"command":.*"ok":false}$' "$work/err"; then
        verdict="no envelope"
      elif [ "$code" -eq 0 ] && [ "$lines" -ne 0 ]; then
        verdict="success with $lines error lines"
      fi
      if [ "$verdict" != ok ]; then
        missed=$((missed + 1))
        printf '%7s KiB  %-28s %-5s exit %3s  %s: %s\n' "$kib" "$c" "$mode" "$code" "$verdict" \
          "$(head -c 120 "$work/err" | tr '\n' ' ')"
      fi
      key="exit $code: $(head -n 1 "$work/err" | sed -E 's/^\{"command":"[a-z]+",//' | cut -c1-70)"
      outcomes[$key]=$(( ${outcomes[$key]:-0} + 1 ))
    done
  done
done
runs=$(( ( (to - from) / step + 1 ) * ${#commands[@]} * 2 ))
echo "outcomes of $runs runs ($from..$to KiB, step $step):"
for key in "${!outcomes[@]}"; do printf '  %4d  %s\n' "${outcomes[$key]}" "$key"; done | sort -k2
if [ "$missed" -eq 0 ]; then
  echo "goal (every run ends with its outcome, never a signal): met"
else
  echo "goal (every run ends with its outcome, never a signal): NOT met ($missed runs)"
  exit 1
fi

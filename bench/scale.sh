#!/usr/bin/env bash
# Large replies in both output modes: `pg list` at 1,000 and 10,000 databases and
# `releases` at 100,000 records, human against --json, wall time, CPU time (user + system)
# and peak memory, all fetched from a local server of generated replies
# (bench/scale_server.py). Every case of every executable runs once per round, pinned to
# one CPU (CPU=N, else the last one), the executables in the reverse order every other
# round, and the medians over the rounds are printed, with the --json / human ratios.
#
# usage: bench/scale.sh [[LABEL=]TAVRO ...]   (default: build/tavro, built when missing)
#   ROUNDS=7 PG="1000 10000" RELEASES=100000 bench/scale.sh before=old/tavro after=build/tavro
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
rounds=${ROUNDS:-7}
pg_counts=${PG:-1000 10000}
releases=${RELEASES:-100000}
bench_executables "$@"
bench_work
# shellcheck disable=SC2086
bench_serve "$work/port" scale_server.py "$work/port" $pg_counts --releases "$releases"
export TAVRO_API="http://127.0.0.1:$port"

cases=()
for n in $pg_counts; do cases+=("pg list $n|--project pg$n pg list"); done
cases+=("releases $releases|--project rel releases -a web")

# Each line of $work/times: label, case, mode, CPU seconds, wall seconds, peak KiB.
for round in $(seq "$rounds"); do
  echo "round $round/$rounds" >&2
  order=$(seq 0 $((${#bins[@]} - 1)))
  [ $((round % 2)) -eq 1 ] || order=$(echo "$order" | tac)
  for c in "${cases[@]}"; do
    name=${c%%|*}
    read -r -a words <<<"${c#*|}"
    for i in $order; do
      for mode in human json; do
        flag=()
        [ "$mode" = json ] && flag=(--json)
        rm -f "$work/t"
        bench_pinned "$work/t" "${bins[$i]}" "${flag[@]}" "${words[@]}" \
          >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
        read -r cpu secs kib <"$work/t"
        # Every executable must print the same bytes for the same case.
        if [ "$round" = 1 ]; then
          if [ "$i" = 0 ]; then
            mv "$work/out" "$work/first-$mode"
          elif ! cmp -s "$work/out" "$work/first-$mode"; then
            echo "warning: ${labels[$i]} prints other bytes than ${labels[0]} for $name ($mode)" >&2
          fi
        fi
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "${labels[$i]}" "$name" "$mode" "$cpu" "$secs" "$kib" >>"$work/times"
      done
    done
  done
done

python3 - "$work/times" <<'PY'
import statistics, sys
runs = {}
order = []
for line in open(sys.argv[1]):
    label, case, mode, cpu, secs, kib = line.rstrip("\n").split("\t")
    key = (case, label)
    if key not in runs:
        runs[key] = {"human": [], "json": []}
        order.append(key)
    runs[key][mode].append((float(cpu), float(secs), int(kib)))
print(f"{'case':<18}{'tavro':<12}{'human s':>9}{'json s':>9}{'human CPU':>11}{'json CPU':>10}"
      f"{'human MiB':>11}{'json MiB':>10}{'json/human s':>14}{'json/human MiB':>16}")
for case, label in order:
    r = runs[(case, label)]
    med = lambda mode, k: statistics.median(run[k] for run in r[mode])
    hc, jc = med("human", 0), med("json", 0)
    hs, js = med("human", 1), med("json", 1)
    hm, jm = med("human", 2) / 1024, med("json", 2) / 1024
    print(f"{case:<18}{label:<12}{hs:>9.3f}{js:>9.3f}{hc:>11.3f}{jc:>10.3f}{hm:>11.1f}{jm:>10.1f}"
          f"{js / max(hs, 1e-3):>14.2f}{jm / hm:>16.2f}")
print(f"(medians of {len(r['human'])} rounds; wall and CPU seconds, the CPU time user + system)")
PY

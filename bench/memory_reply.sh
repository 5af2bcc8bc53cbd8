#!/usr/bin/env bash
# Peak memory of commands that read one large API reply, from a local server
# (bench/memory_reply_server.py): `status` whose app list is 16M empty objects
# ([{},{},...], 48 MiB, a shape that costs the most memory per byte of text), in both
# output modes, against `releases` at 100,000 records (22 MB, a real reply that must still
# be listed). Goal: the empty-object reply peaks at no more than 512 MiB, whatever its
# outcome. Each figure is the median peak resident size over the rounds.
#
# usage: bench/memory_reply.sh [[LABEL=]TAVRO ...]   (default: build/tavro, built when missing)
#   ROUNDS=3 EMPTY=16777216 RELEASES=100000 bench/memory_reply.sh before=old/tavro after=build/tavro
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
rounds=${ROUNDS:-3}
empty=${EMPTY:-16777216}
releases=${RELEASES:-100000}
bench_executables "$@"
bench_work
bench_serve "$work/port" memory_reply_server.py "$work/port" "$empty" "$releases"
export TAVRO_API="http://127.0.0.1:$port"

cases=("status, $empty empty objects|--project empty status -a web"
       "status --json, $empty empty objects|--project empty --json status -a web"
       "releases, $releases records|--project rel releases -a web"
       "releases --json, $releases records|--project rel --json releases -a web")

# Each line of $work/peaks: label, case, exit code, peak KiB.
for round in $(seq "$rounds"); do
  echo "round $round/$rounds" >&2
  for c in "${cases[@]}"; do
    read -r -a words <<<"${c#*|}"
    for i in "${!bins[@]}"; do
      code=0
      /usr/bin/time -f %M -o "$work/kib" "${bins[$i]}" "${words[@]}" >/dev/null 2>"$work/err" || code=$?
      # A run killed by a signal leaves a first line saying so before the figure.
      printf '%s\t%s\t%s\t%s\n' "${labels[$i]}" "${c%%|*}" "$code" "$(tail -n 1 "$work/kib")" >>"$work/peaks"
      if [ "$round" = 1 ] && [ "$code" != 0 ]; then
        echo "${labels[$i]}: ${c%%|*}: exit $code: $(head -c 300 "$work/err")" >&2
      fi
    done
  done
done

python3 - "$work/peaks" <<'PY'
import statistics, sys
runs, order = {}, []
for line in open(sys.argv[1]):
    label, case, code, kib = line.rstrip("\n").split("\t")
    if (case, label) not in runs:
        runs[(case, label)] = []
        order.append((case, label))
    runs[(case, label)].append((int(code), int(kib)))
print(f"{'case':<44}{'tavro':<12}{'exit':>6}{'peak MiB':>10}")
for case, label in order:
    r = runs[(case, label)]
    codes = sorted({c for c, _ in r})
    peak = statistics.median(k for _, k in r) / 1024
    goal = ""
    if "empty objects" in case:
        goal = "  goal <= 512: " + ("met" if peak <= 512 else "NOT met")
    print(f"{case:<44}{label:<12}{'/'.join(map(str, codes)):>6}{peak:>10.1f}{goal}")
print(f"(medians of {len(r)} rounds)")
PY

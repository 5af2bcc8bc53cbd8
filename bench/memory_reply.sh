#!/usr/bin/env bash
# Peak memory of commands that read one large API reply, from a local server
# (bench/memory_reply_server.py), each beside its goal:
#   - `status` whose app list is 16M empty objects ([{},{},...], 48 MiB, a shape that costs
#     the most memory per byte of text), in both output modes: at most 512 MiB, whatever
#     its outcome; and `releases` at 100,000 records (22 MB, a real reply that must still be
#     listed), without a goal;
#   - `status` whose app list holds one long string: 200 MiB of "a", 200 MiB of the byte
#     0xFF (not UTF-8), 250 MiB of "a" without the closing quote; each also under status
#     500, where only the error's "detail" is read, and a 500 whose detail is 200 MiB long:
#     at most 520 MiB each (the body, the 256 MiB document budget and 64 MiB);
#   - human listings of one long text (the whole listing written as it is made, each text
#     where it stands): a 250 MiB string in a status message (both modes), a release's
#     image, a run's name and an event's message (both modes), at most 570 MiB each (the
#     body, the document budget and 64 MiB); 84 MiB of the byte 0xFF in a status message,
#     252 MiB once replaced, at most 404 MiB; releases and runs whose reply is 16 MiB of
#     [0,0,...] (8M records of no use) in both modes, and `projects list` over ten
#     organisations each answering that, at most 336 MiB;
#   - a reply of 300 MiB, more than the 256 MiB a reply may hold: announced, it is refused
#     before any of it is read (at most 64 MiB); unannounced, its buffer never grows past
#     the bound (at most 448 MiB: the bound, the half of it that the buffer held before its
#     last growth, and 64 MiB).
# Each figure is the median peak resident size over the rounds.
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

# label|goal in MiB (or -)|arguments
cases=("status, $empty empty objects|512|--project empty status -a web"
       "status --json, $empty empty objects|512|--project empty --json status -a web"
       "releases, $releases records|-|--project rel releases -a web"
       "releases --json, $releases records|-|--project rel --json releases -a web"
       "status, a 200 MiB string|520|--project string status -a web"
       "status, 200 MiB of 0xFF in a string|520|--project bytes status -a web"
       "status, a 250 MiB string unclosed|520|--project unclosed status -a web"
       "status, 500: a 200 MiB string|520|--project string-500 status -a web"
       "status, 500: 200 MiB of 0xFF|520|--project bytes-500 status -a web"
       "status, 500: 250 MiB unclosed|520|--project unclosed-500 status -a web"
       "status, 500: a 200 MiB detail|520|--project detail-500 status -a web"
       "status --json, 500: a 200 MiB detail|520|--project detail-500 --json status -a web"
       "status, a 250 MiB message|570|--project long status -a web"
       "status --json, a 250 MiB message|570|--project long --json status -a web"
       "releases, a 250 MiB image|570|--project long releases -a web"
       "runs, a 250 MiB name|570|--project long runs -a web"
       "events, a 250 MiB message|570|--project long events -a web"
       "events --json, a 250 MiB message|570|--project long --json events -a web"
       "status, 84 MiB of 0xFF in the message|404|--project ff status -a web"
       "status --json, 84 MiB of 0xFF|404|--project ff --json status -a web"
       "releases, 16 MiB of [0,0,...]|336|--project zeros releases -a web"
       "releases --json, 16 MiB of [0,0,...]|336|--project zeros --json releases -a web"
       "runs, 16 MiB of [0,0,...]|336|--project zeros runs -a web"
       "runs --json, 16 MiB of [0,0,...]|336|--project zeros --json runs -a web"
       "projects list, 10 orgs x 16 MiB|336|projects list"
       "projects list --json, 10 orgs x 16 MiB|336|--json projects list"
       "status, 300 MiB announced|64|--project over status -a web"
       "status, 300 MiB unannounced|448|--project over-chunked status -a web")

# Each line of $work/peaks: label, case, goal, exit code, peak KiB.
for round in $(seq "$rounds"); do
  echo "round $round/$rounds" >&2
  for c in "${cases[@]}"; do
    name=${c%%|*}
    rest=${c#*|}
    goal=${rest%%|*}
    read -r -a words <<<"${rest#*|}"
    for i in "${!bins[@]}"; do
      code=0
      /usr/bin/time -f %M -o "$work/kib" "${bins[$i]}" "${words[@]}" >/dev/null 2>"$work/err" || code=$?
      # A run killed by a signal leaves a first line saying so before the figure.
      printf '%s\t%s\t%s\t%s\t%s\n' "${labels[$i]}" "$name" "$goal" "$code" "$(tail -n 1 "$work/kib")" >>"$work/peaks"
      if [ "$round" = 1 ]; then
        echo "${labels[$i]}: $name: exit $code: $(head -c 160 "$work/err")" >&2
      fi
    done
  done
done

python3 - "$work/peaks" <<'PY'
import statistics, sys
runs, order = {}, []
for line in open(sys.argv[1]):
    label, case, goal, code, kib = line.rstrip("\n").split("\t")
    if (case, label) not in runs:
        runs[(case, label)] = (goal, [])
        order.append((case, label))
    runs[(case, label)][1].append((int(code), int(kib)))
print(f"{'case':<44}{'tavro':<12}{'exit':>6}{'peak MiB':>10}")
for case, label in order:
    goal, r = runs[(case, label)]
    codes = sorted({c for c, _ in r})
    peak = statistics.median(k for _, k in r) / 1024
    verdict = ""
    if goal != "-":
        verdict = f"  goal <= {goal}: " + ("met" if peak <= int(goal) else "NOT met")
    print(f"{case:<44}{label:<12}{'/'.join(map(str, codes)):>6}{peak:>10.1f}{verdict}")
print(f"(medians of {len(r)} rounds)")
PY

#!/usr/bin/env bash
# What the whole program takes to read an API reply (and, with --json or a listing, to write
# it), against reference builds on the same replies from a local server
# (bench/reply_server.py): every listing (`status` on 10,000 apps, `projects` over 10
# organisations of 10,000 projects, `releases` on 20,000 records, `runs`, `events`,
# `domains list`, `secrets list` and `pg list` on 10,000) and replies of other shapes (wide
# objects, long strings, nested arrays, escaped strings, text that is UTF-8 and text that is
# not, numbers, arrays nested 100 deep, many short strings, many objects of many members),
# each read by `status` and read and written by `releases --json`. Each line gives:
#   - the instructions that callgrind counts for the first reference and for TAVRO, and
#     their ratio beside its goal: at most 1.02 times the reference;
#   - the CPU time (user + system) of every build, each run pinned to one CPU (CPU=N, else
#     the last one), the medians of ROUNDS rounds (21 by default) in which the builds take
#     turns, in an order reversed every other round; and TAVRO's ratio to the fastest
#     reference beside its goal: no more than it. The allocator's work that instruction
#     counts hide (merging the small blocks of a large document freed) shows there.
# Every case's output must be the same bytes in TAVRO and the first reference.
#
# usage: bench/reply.sh [[LABEL=]REFERENCE [[LABEL=]TAVRO [[LABEL=]REFERENCE...]]]
#   REFERENCE: the build before the program had its own JSON reader (default
#   a5a727a=/work/ref/a5a727a/build/tavro); TAVRO: build/tavro, built when missing; more
#   references are timed beside them (default 6e84f63=/work/ref/6e84f63/build/tavro, the
#   build before documents were freed from their leaves upwards, when it exists)
#   SCALE=0.2 bench/reply.sh     every reply's record count times SCALE (default 1)
#   CASES='apps|projects' bench/reply.sh   only the cases whose name matches
#   INSTRUCTIONS=0 bench/reply.sh          CPU time only (no callgrind)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
reference=${1:-a5a727a=/work/ref/a5a727a/build/tavro}
more=("${@:3}")
if [ $# -lt 3 ] && [ -x /work/ref/6e84f63/build/tavro ]; then more=(6e84f63=/work/ref/6e84f63/build/tavro); fi
[ -x "${reference#*=}" ] || { echo "no reference build at ${reference#*=}" >&2; exit 1; }
bench_executables "${2:-new=$root/build/tavro}" "$reference" "${more[@]}"
# The reference first, as the columns show them.
labels=("${labels[1]}" "${labels[0]}" "${labels[@]:2}")
bins=("${bins[1]}" "${bins[0]}" "${bins[@]:2}")
for bin in "${bins[@]}"; do [ -x "$bin" ] || { echo "no build at $bin" >&2; exit 1; }; done
count_instructions=${INSTRUCTIONS:-1}
if [ "$count_instructions" != 0 ]; then
  command -v valgrind >/dev/null || { echo "valgrind is missing (scripts/setup installs it)" >&2; exit 1; }
fi
rounds=${ROUNDS:-21}
bench_work
bench_serve "$work/port" reply_server.py "$work/port" "${SCALE:-1}"
export TAVRO_API="http://127.0.0.1:$port"
goal=1.02

# name|arguments
cases=("status, 10,000 apps|--project apps status -a web"
       "status --json, 10,000 apps|--project apps --json status -a web"
       "projects, 10 x 10,000|projects list"
       "projects --json, 10 x 10,000|--json projects list"
       "releases, 20,000 records|--project releases releases -a web"
       "releases --json, 20,000 records|--project releases --json releases -a web"
       "runs, 10,000|--project lists runs -a web"
       "runs --json, 10,000|--project lists --json runs -a web"
       "events, 10,000|--project lists events -a web"
       "events --json, 10,000|--project lists --json events -a web"
       "domains list, 10,000|--project lists domains list -a web"
       "domains list --json, 10,000|--project lists --json domains list -a web"
       "secrets list, 10,000 (+ 10,000 keys)|--project lists secrets list -a web"
       "pg list, 10,000|--project lists pg list"
       "pg list --json, 10,000|--project lists --json pg list")
for shape in wide long nested escaped unicode invalid numbers deep strings members; do
  cases+=("status, $shape|--project $shape status -a web"
          "releases --json, $shape|--project $shape --json releases -a web")
done

# instructions BIN ARGS...: runs BIN under callgrind, its output in $work/out and
# $work/err; prints the instructions it executed.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" --log-file="$work/vg" \
    "$@" >"$work/out" 2>"$work/err" || true
  awk '/^(summary|totals):/ { print $2; exit }' "$work/cg"
}

# cpu_times ARGS...: ROUNDS pinned runs of every build in turns; sets `cpu` to the median
# CPU time of each build, in the order of `bins`.
cpu_times() {
  local r i order
  rm -f "$work"/cpu.*
  for r in $(seq 1 "$rounds"); do
    order=$(seq 0 $((${#bins[@]} - 1)))
    [ $((r % 2)) -eq 1 ] || order=$(echo "$order" | tac)
    for i in $order; do
      bench_pinned "$work/cpu.$i" "${bins[$i]}" "$@" >/dev/null 2>&1 || true
    done
  done
  cpu=()
  for i in "${!bins[@]}"; do cpu+=("$(bench_median "$work/cpu.$i" 1)"); done
}

echo "instructions: callgrind, ${labels[0]} and ${labels[1]}; CPU s: user + system, medians of" \
  "$rounds rounds pinned to CPU $bench_cpu, each build in turn"
header=$(printf '%-40s %9s %9s %7s %-12s' case "${labels[0]:0:9}" "${labels[1]:0:9}" ratio "(<= ${goal}x)")
for i in "${!labels[@]}"; do header+=$(printf ' %8s' "${labels[$i]:0:8}"); done
printf '%s %7s %s\n' "$header" ratio "(<= 1.00x the fastest reference)"
failed=0
for c in "${cases[@]}"; do
  name=${c%%|*}
  [[ -z ${CASES:-} || $name =~ $CASES ]] || continue
  read -r -a words <<<"${c#*|}"
  line=$(printf '%-40s' "$name")
  if [ "$count_instructions" != 0 ]; then
    ref=$(instructions "${bins[0]}" "${words[@]}")
    cat "$work/out" "$work/err" >"$work/ref.out"
    new=$(instructions "${bins[1]}" "${words[@]}")
    cat "$work/out" "$work/err" >"$work/new.out"
    if ! cmp -s "$work/ref.out" "$work/new.out"; then
      echo "$name: the output differs from the reference's" >&2
      failed=1
    fi
    line+=$(awk -v r="$ref" -v x="$new" -v g="$goal" 'BEGIN {
      q = x / r
      printf " %8.1fM %8.1fM %6.3fx %-12s", r / 1e6, x / 1e6, q, (q <= g ? "met" : "NOT met") }')
  else
    line+=$(printf ' %9s %9s %7s %-12s' - - - -)
  fi
  cpu_times "${words[@]}"
  fastest=""
  for i in "${!cpu[@]}"; do
    line+=$(printf ' %8.3f' "${cpu[$i]}")
    if [ "$i" -ne 1 ] && { [ -z "$fastest" ] || awk -v a="${cpu[$i]}" -v b="$fastest" 'BEGIN { exit !(a < b) }'; }; then
      fastest=${cpu[$i]}
    fi
  done
  line+=$(awk -v x="${cpu[1]}" -v f="$fastest" 'BEGIN {
    q = x / f
    printf " %6.2fx %s", q, (q <= 1 ? "met" : "NOT met") }')
  echo "$line"
done
exit $failed

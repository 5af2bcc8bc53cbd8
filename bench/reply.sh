#!/usr/bin/env bash
# Instructions the whole program executes to read an API reply (and, with --json or a
# listing, to write it), counted by callgrind, against a reference build on the same replies
# from a local server (bench/reply_server.py): `status` on 10,000 apps, `projects` over 10
# organisations of 1,000 projects, `releases` on 20,000 records, and replies of other
# shapes (wide objects, long strings, nested arrays, escaped strings, text that is UTF-8 and
# text that is not, numbers), each read by `status` and read and written by
# `releases --json`. Each line gives both counts and their ratio beside the goal: at most
# 1.02 times the reference. Every case's output must be the same bytes in both builds.
#
# usage: bench/reply.sh [REFERENCE [TAVRO]]   (TAVRO: build/tavro, built when missing)
#   REFERENCE: the build before the program had its own JSON reader (default
#   /work/ref/a5a727a/build/tavro when it exists)
#   SCALE=0.2 bench/reply.sh     every reply's record count times SCALE (default 1)
#   CASES='apps|projects' bench/reply.sh   only the cases whose name matches
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
reference=${1:-/work/ref/a5a727a/build/tavro}
[ -x "$reference" ] || { echo "no reference build at $reference" >&2; exit 1; }
bench_executables "ref=$reference" "new=${2:-$root/build/tavro}"
command -v valgrind >/dev/null || { echo "valgrind is missing (scripts/setup installs it)" >&2; exit 1; }
bench_work
bench_serve "$work/port" reply_server.py "$work/port" "${SCALE:-1}"
export TAVRO_API="http://127.0.0.1:$port"
goal=1.02

# name|arguments
cases=("status, 10,000 apps|--project apps status -a web"
       "status --json, 10,000 apps|--project apps --json status -a web"
       "projects, 10 x 1,000|projects list"
       "projects --json, 10 x 1,000|--json projects list"
       "releases, 20,000 records|--project releases releases -a web"
       "releases --json, 20,000 records|--project releases --json releases -a web")
for shape in wide long nested escaped unicode invalid numbers; do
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

printf '%-36s %15s %15s %7s\n' case reference new ratio
failed=0
for c in "${cases[@]}"; do
  name=${c%%|*}
  [[ -z ${CASES:-} || $name =~ $CASES ]] || continue
  read -r -a words <<<"${c#*|}"
  ref=$(instructions "${bins[0]}" "${words[@]}")
  cat "$work/out" "$work/err" >"$work/ref.out"
  new=$(instructions "${bins[1]}" "${words[@]}")
  cat "$work/out" "$work/err" >"$work/new.out"
  if ! cmp -s "$work/ref.out" "$work/new.out"; then
    echo "$name: the output differs from the reference's" >&2
    failed=1
  fi
  awk -v n="$name" -v r="$ref" -v x="$new" -v g="$goal" 'BEGIN {
    q = x / r
    printf "%-36s %15.0f %15.0f %6.3fx  goal <= %.2fx: %s\n", n, r, x, q, g, (q <= g ? "met" : "NOT met")
  }'
done
exit $failed

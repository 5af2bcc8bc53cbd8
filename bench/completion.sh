#!/usr/bin/env bash
# The time bash's completion function takes for one Tab on long command lines, against
# the same command line kept short: `tavro secrets set "CERT=<N × a>" --st<TAB>` and
# lines of other shapes of about N characters (the value single-quoted, unquoted, and
# N/7 short KEY=VALUE words; a JSON value full of quotes and brackets: single-quoted,
# json-sq; double-quoted, its quotes escaped, json-dq; unquoted, its quotes and commas
# escaped, json-esc). The function runs in a bash started for the purpose, with
# the variables bash gives it (COMP_LINE, COMP_POINT, COMP_WORDS, COMP_CWORD), in a
# UTF-8 locale as a user's terminal has. The figures are the median and the minimum of
# the wall time of ROUNDS calls, taken in alternating rounds; the ratio is that of the
# minimums, the calls least disturbed by other work on the machine. Goal: a value of any
# shape, at every length, within 2× the short line (the pairs are many words, each
# walked as the parser walks it: no goal).
#
# With INSTRUCTIONS=1, each call is also counted in instructions by callgrind (the
# shell's own process; the `compgen` it forks is left out), which a busy machine does
# not disturb at all: a minute or so per executable.
#
# usage: bench/completion.sh [[LABEL=]TAVRO ...]   (default build/tavro)
#   LENGTHS="2000 8000 16000 32000"   the line lengths
#   ROUNDS=21                    calls per line
#   LOCALE=C.UTF-8               the locale bash runs in
#   INSTRUCTIONS=1               count instructions too (valgrind)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
bench_executables "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -ra lengths <<<"${LENGTHS:-2000 8000 16000 32000}"
rounds=${ROUNDS:-21}

# Run by a bash started for the purpose, with the script to measure, the lengths and:
#   time ROUNDS: prints "SHAPE LENGTH MIN MEDIAN" (microseconds) for every line;
#   once INDEX CALL: sets the variables of line INDEX, and completes it when CALL is 1.
cat >"$work/measure.bash" <<'MEASURE'
source "$1"
mode=$2
shift 2
compopt() { :; }
lines=('tavro secrets set --st') names=('short 0')
read -ra lengths <<<"$LENGTHS"
for n in "${lengths[@]}"; do
    a=$(printf "%${n}s" '' | tr ' ' a)
    pairs=$(printf 'K%d=v ' $(seq 1 $((n / 7))))
    json=$(printf '{"key":{"a":[1,2]},"b":"c"}%.0s' $(seq 1 $((n / 27))))
    escaped=${json//\"/\\\"}
    lines+=("tavro secrets set \"CERT=$a\" --st" "tavro secrets set 'CERT=$a' --st"
        "tavro secrets set CERT=$a --st" "tavro secrets set $pairs--st"
        "tavro secrets set 'CFG=$json' --st" "tavro secrets set \"CFG=$escaped\" --st"
        "tavro secrets set CFG=${escaped//,/\\,} --st")
    names+=("quoted $n" "single $n" "plain $n" "pairs $n" "json-sq $n" "json-dq $n" "json-esc $n")
done
# The variables bash sets for line $1; the words are split at blanks, enough for these
# lines (only older scripts read them).
set_line() {
    COMP_LINE=${lines[$1]}
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}
complete_line() {
    _tavro tavro "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [[ ${COMPREPLY[*]} == --stage ]] || { echo "no --stage offered for: ${COMP_LINE:0:60}" >&2; exit 1; }
}
if [[ $mode == once ]]; then
    set_line "$1"
    (($2)) && complete_line
    exit 0
fi
rounds=$1
# Each round completes every line once, so that a change of machine load touches them
# all.
declare -A times
for ((r = 0; r < rounds; r++)); do
    for i in "${!lines[@]}"; do
        set_line "$i"
        start=$EPOCHREALTIME
        complete_line
        end=$EPOCHREALTIME
        times[$i]+=" $((${end/./} - ${start/./}))"
    done
done
for i in "${!lines[@]}"; do
    # shellcheck disable=SC2086  # the list of times is split on purpose
    echo "$i ${names[i]} $(printf '%s\n' ${times[$i]} | sort -n | sed -n "1p;$(((rounds + 1) / 2))p" | xargs)"
done
MEASURE

measure() {  # measure MODE ARGS...: runs measure.bash on $work/script.bash
  LENGTHS="${lengths[*]}" LC_ALL=${LOCALE:-C.UTF-8} "$@"
}
# instructions INDEX: the instructions of completing line INDEX, those of setting it up
# taken away.
instructions() {
  local call count=()
  for call in 0 1; do
    rm -f "$work"/callgrind.*
    measure valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.%p" \
      bash --norc --noprofile "$work/measure.bash" "$work/script.bash" once "$1" "$call" 2>/dev/null
    # The shell does the work; the subshells it forked (each with a file of its own,
    # numbered by a process id that may have wrapped) do little.
    count+=("$(for file in "$work"/callgrind.*; do
      awk '/^summary:/ {print $2; exit}' "$file"
    done | sort -n | tail -1)")
  done
  echo $((count[1] - count[0]))
}

ms() { awk -v u="$1" 'BEGIN {printf "%.3f", u / 1000}'; }
printf '%-10s %-8s %7s %10s %10s %8s %14s %8s  %s\n' executable shape length "median ms" "min ms" \
  "× short" "instructions" "× short" "goal (≤ 2×)"
for i in "${!bins[@]}"; do
  "${bins[i]}" completions bash >"$work/script.bash"
  measure bash --norc --noprofile "$work/measure.bash" "$work/script.bash" time "$rounds" >"$work/figures"
  short=$(awk '$2 == "short" {print $4}' "$work/figures")
  short_count=
  while read -r index shape length min median; do
    ratio=$(awk -v a="$min" -v b="$short" 'BEGIN {printf "%.2f", a / b}')
    count=- count_ratio=-
    if [ "${INSTRUCTIONS:-}" = 1 ]; then
      count=$(instructions "$index")
      [ -n "$short_count" ] || short_count=$count
      count_ratio=$(awk -v a="$count" -v b="$short_count" 'BEGIN {printf "%.2f", a / b}')
    fi
    verdict=
    if [ "$shape" != short ] && [ "$shape" != pairs ]; then
      verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 2) ? "met" : "MISSED"}')
    fi
    printf '%-10s %-8s %7s %10s %10s %8s %14s %8s  %s\n' "${labels[i]##*/}" "$shape" "$length" \
      "$(ms "$median")" "$(ms "$min")" "$ratio" "$count" "$count_ratio" "$verdict"
  done <"$work/figures"
done

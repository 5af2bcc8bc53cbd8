#!/usr/bin/env bash
# The time bash's completion function takes for one Tab on long command lines, against
# the same command line kept short: `tavro secrets set "CERT=<N × a>" --st<TAB>` and
# lines of other shapes of about N characters (the value single-quoted, unquoted, and
# N/7 short KEY=VALUE words). The function runs in a bash started for the purpose, with
# the variables bash gives it (COMP_LINE, COMP_POINT, COMP_WORDS, COMP_CWORD), in a
# UTF-8 locale as a user's terminal has. The figures are the median and the minimum of
# ROUNDS calls; the ratio is that of the minimums, the least disturbed by other work on
# the machine. Goal: at every length, the quoted certificate within 2× the short line.
#
# usage: bench/completion.sh [[LABEL=]TAVRO ...]   (default build/tavro)
#   LENGTHS="8000 16000 32000"   the line lengths
#   ROUNDS=15                    calls per line
#   LOCALE=C.UTF-8               the locale bash runs in
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
bench_executables "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Run by one bash per executable: prints "SHAPE LENGTH MIN MEDIAN" (microseconds) for
# every shape and length.
cat >"$work/measure.bash" <<'MEASURE'
source "$1"
rounds=$2
shift 2
compopt() { :; }
lines=('tavro secrets set --st') names=('short 0')
for n in "$@"; do
    a=$(printf "%${n}s" '' | tr ' ' a)
    pairs=$(printf 'K%d=v ' $(seq 1 $((n / 7))))
    lines+=("tavro secrets set \"CERT=$a\" --st" "tavro secrets set 'CERT=$a' --st"
        "tavro secrets set CERT=$a --st" "tavro secrets set $pairs--st")
    names+=("quoted $n" "single $n" "plain $n" "pairs $n")
done
# Each round completes every line once, so that a change of machine load touches them
# all. The words are split at blanks, enough for these lines (only older scripts read
# them).
declare -A times
for ((r = 0; r < rounds; r++)); do
    for i in "${!lines[@]}"; do
        COMP_LINE=${lines[i]}
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        start=$EPOCHREALTIME
        _tavro tavro "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        end=$EPOCHREALTIME
        [[ ${COMPREPLY[*]} == --stage ]] || { echo "no --stage offered for: ${COMP_LINE:0:60}" >&2; exit 1; }
        times[$i]+=" $((${end/./} - ${start/./}))"
    done
done
for i in "${!lines[@]}"; do
    # shellcheck disable=SC2086  # the list of times is split on purpose
    echo "${names[i]} $(printf '%s\n' ${times[$i]} | sort -n | sed -n "1p;$(((rounds + 1) / 2))p" | xargs)"
done
MEASURE

read -ra lengths <<<"${LENGTHS:-8000 16000 32000}"
printf '%-10s %-7s %7s %10s %10s %8s  %s\n' executable shape length "median ms" "min ms" "× short" \
  "goal (quoted: ≤ 2×)"
for i in "${!bins[@]}"; do
  "${bins[i]}" completions bash >"$work/script.bash"
  LC_ALL=${LOCALE:-C.UTF-8} bash --norc --noprofile "$work/measure.bash" "$work/script.bash" \
    "${ROUNDS:-15}" "${lengths[@]}" >"$work/figures"
  short=$(awk '$1 == "short" {print $3}' "$work/figures")
  while read -r shape length min median; do
    ratio=$(awk -v a="$min" -v b="$short" 'BEGIN {printf "%.2f", a / b}')
    verdict=
    if [ "$shape" = quoted ]; then
      verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 2) ? "met" : "MISSED"}')
    fi
    printf '%-10s %-7s %7s %10.3f %10.3f %8s  %s\n' "${labels[i]##*/}" "$shape" "$length" \
      "$(awk -v u="$median" 'BEGIN {print u / 1000}')" "$(awk -v u="$min" 'BEGIN {print u / 1000}')" \
      "$ratio" "$verdict"
  done <"$work/figures"
done

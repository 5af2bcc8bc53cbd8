#!/usr/bin/env bash
# Start-up cost of the executable: `tavro --version` and `tavro completions SHELL` for
# each of the five shells against /bin/true, measured by hyperfine on this machine. Each
# round runs every command RUNS times, one command after another, in the reverse order
# every other round; short rounds make the commands take turns often, so that a change of
# machine load touches all of them. The medians and minimums are taken over every run of
# every round.
#   bench/startup.sh [path/to/tavro]   (default: build/tavro, built when missing)
#   ROUNDS=20 RUNS=50 bench/startup.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/tavro}
[ -x "$bin" ] || "$root/scripts/build" normal >/dev/null
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/setup installs it)" >&2; exit 1; }

shells=(bash elvish fish powershell zsh)
commands=(-n true /bin/true -n version "$bin --version")
for shell in "${shells[@]}"; do commands+=(-n "completions $shell" "$bin completions $shell"); done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The same pairs of -n NAME COMMAND, last first.
reversed=()
for ((i = ${#commands[@]} - 3; i >= 0; i -= 3)); do reversed+=("${commands[@]:i:3}"); done
for round in $(seq "${ROUNDS:-20}"); do
  order=("${commands[@]}")
  [ $((round % 2)) -eq 1 ] || order=("${reversed[@]}")
  # The scripts go to /dev/null (hyperfine's default), as they would to a file.
  hyperfine -N --warmup 5 --runs "${RUNS:-50}" --export-json "$out/round-$round.json" \
    "${order[@]}" >&2
done

python3 - "$out" "${shells[@]}" <<'PY'
import glob, json, statistics, sys
times = {}
for path in sorted(glob.glob(sys.argv[1] + "/round-*.json")):
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
base = statistics.median(times["true"])
names = ["true", "version"] + ["completions " + s for s in sys.argv[2:]]
print(f"{'command':<24}{'runs':>6}{'median ms':>11}{'min ms':>9}{'median over /bin/true':>24}{'ratio':>7}")
for name in names:
    t = times[name]
    m = statistics.median(t)
    print(f"{name:<24}{len(t):>6}{m * 1e3:>11.3f}{min(t) * 1e3:>9.3f}"
          f"{(m - base) * 1e3:>21.3f} ms{m / base:>7.2f}")
PY

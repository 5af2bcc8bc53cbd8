#!/usr/bin/env bash
# Start-up cost of the executable: `tavro --version` and `tavro completions bash`
# against /bin/true, measured by hyperfine in one run on this machine.
#   bench/startup.sh [path/to/tavro]   (default: build/tavro, built when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/tavro}
[ -x "$bin" ] || "$root/scripts/build" normal >/dev/null
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/setup installs it)" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
hyperfine -N --warmup 50 --runs "${RUNS:-500}" --export-json "$out/startup.json" \
  -n true /bin/true \
  -n version "$bin --version" \
  -n completions "$bin completions bash" >&2

python3 - "$out/startup.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["true"]
print(f"{'command':<14}{'median ms':>10}{'min ms':>9}{'median over /bin/true':>24}{'ratio':>7}")
for name in ("true", "version", "completions"):
    r = results[name]
    print(f"{name:<14}{r['median'] * 1e3:>10.3f}{r['min'] * 1e3:>9.3f}"
          f"{(r['median'] - base['median']) * 1e3:>21.3f} ms{r['median'] / base['median']:>7.2f}")
PY

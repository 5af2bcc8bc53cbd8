#!/usr/bin/env bash
# The memory benchmark: peak memory of the built tavro on replies of hostile shape, each
# figure printed beside its goal.
#   - a log row nested 120 levels deep against the same row one level deep,
#     `logs -q ... --context` against one plain read of a window page, and 64 MiB pages of
#     hostile shape against 4 times their body; with BASELINE=path (the build before),
#     the realistic page's time against it (bench/memory_logs.sh);
#   - an API reply of 16M empty objects, 100,000 releases that must still be listed, replies
#     of one long string (valid, not UTF-8, unclosed; also under status 500) and replies
#     beyond their bound (bench/memory_reply.sh).
# usage: bench/memory.sh [ROUNDS]     (build first: scripts/build normal; TAVRO=path as in both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
tavro=${TAVRO:-$root/build/tavro}
echo "== log pages"
TAVRO="$tavro" "$root/bench/memory_logs.sh" "$rounds"
echo "== API replies"
ROUNDS="$rounds" "$root/bench/memory_reply.sh" "$tavro"

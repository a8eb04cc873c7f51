#!/bin/sh
# Usage: explore_seeds.sh <gv_play> <gv_play arguments...>
# The explorer's CI sample with seeds taken from the count of commits on HEAD's first-parent
# line (as scripts/test-shares picks its share), so each landing explores roads the one before
# did not: seeds 2n + 1 and 2n + 2 for n commits (a shallow clone: from the commit's hash).
# GV_EXPLORE_SEEDS=A-B runs those instead (what a failure prints, to run it again).
set -eu
play=$1
shift
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
seeds="${GV_EXPLORE_SEEDS:-}"
if [ -z "$seeds" ]; then
  n=""
  if [ "$(git -C "$ROOT" rev-parse --is-shallow-repository 2>/dev/null)" = "false" ]; then
    n="$(git -C "$ROOT" rev-list --count --first-parent HEAD 2>/dev/null || true)"
  elif head="$(git -C "$ROOT" rev-parse HEAD 2>/dev/null)"; then
    n="$(printf '%d' "0x$(printf '%s' "$head" | cut -c1-6)")"
  fi
  n="${n:-0}"
  seeds="$((2 * n + 1))-$((2 * n + 2))"
fi
echo "explore: seeds $seeds (GV_EXPLORE_SEEDS=$seeds runs them again)"
rc=0
"$play" --seeds "$seeds" "$@" || rc=$?
[ "$rc" = 0 ] || echo "explore: failed with seeds $seeds: GV_EXPLORE_SEEDS=$seeds ctest -R playthrough_explore_sample runs it again"
exit "$rc"

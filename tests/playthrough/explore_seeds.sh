#!/bin/sh
# Usage: explore_seeds.sh <gv_play> <gv_play arguments...>
# The explorer's CI sample with seeds taken from the count of commits (commit_count.sh), so each
# landing explores roads the one before did not: seeds 2n + 1 and 2n + 2 for n commits.
# GV_EXPLORE_SEEDS=A-B runs those instead (what a failure prints, to run it again).
set -eu
play=$1
shift
. "$(dirname "$0")/commit_count.sh"
seeds="${GV_EXPLORE_SEEDS:-}"
if [ -z "$seeds" ]; then
  n="$(commit_count)"
  seeds="$((2 * n + 1))-$((2 * n + 2))"
fi
echo "explore: seeds $seeds (GV_EXPLORE_SEEDS=$seeds runs them again)"
rc=0
"$play" --seeds "$seeds" "$@" || rc=$?
[ "$rc" = 0 ] || echo "explore: failed with seeds $seeds: GV_EXPLORE_SEEDS=$seeds ctest -R playthrough_explore_sample runs it again"
exit "$rc"

#!/bin/sh
# Usage: explore_seeds.sh [--seed-of-two 1|2] <gv_play> <gv_play arguments...>
# The explorer's CI sample with seeds taken from the count of commits (commit_count.sh), so each
# landing explores roads the one before did not: seeds 2n + 1 and 2n + 2 for n commits, or the
# first or the second of them alone (--seed-of-two).
# GV_EXPLORE_SEEDS=A-B runs those instead (what a failure prints, to run it again).
set -eu
which=""
if [ "${1-}" = "--seed-of-two" ]; then
  case "${2-}" in
    1 | 2) which=$2 ;;
    *)
      echo "explore_seeds.sh: --seed-of-two takes 1 or 2, not \"${2-}\"" >&2
      exit 2
      ;;
  esac
  shift 2
fi
play=$1
shift
. "$(dirname "$0")/commit_count.sh"
seeds="${GV_EXPLORE_SEEDS:-}"
if [ -z "$seeds" ]; then
  n="$(commit_count)"
  case "$which" in
    1) seeds="$((2 * n + 1))" ;;
    2) seeds="$((2 * n + 2))" ;;
    *) seeds="$((2 * n + 1))-$((2 * n + 2))" ;;
  esac
fi
echo "explore: seeds $seeds (GV_EXPLORE_SEEDS=$seeds runs them again)"
rc=0
"$play" --seeds "$seeds" "$@" || rc=$?
[ "$rc" = 0 ] || echo "explore: failed with seeds $seeds: GV_EXPLORE_SEEDS=$seeds ctest -R playthrough_explore_sample runs it again"
exit "$rc"

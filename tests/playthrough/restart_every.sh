#!/bin/sh
# Usage: restart_every.sh <test name> <row> <gv_play> <gv_play arguments...>
# A run with timed restarts (gv_play --reload-every N) whose interval is taken from the count of
# commits (commit_count.sh), as the explorer's seeds are, so that each landing's restarts cut the
# run at other places than the one before: N from 450 to 777 frames, each row of a landing
# another (below some 360 frames the coal wagon's rounds do not fit between two restarts, which
# the run with restarts every 300 frames shows on its own). GV_RESTART_EVERY=N runs with N
# instead (what a failure prints, to run it again).
set -eu
name=$1
row=$2
play=$3
shift 3
. "$(dirname "$0")/commit_count.sh"
every="${GV_RESTART_EVERY:-}"
if [ -z "$every" ]; then
  n="$(commit_count)"
  every="$((450 + (n * 151 + row * 97) % 328))"
fi
echo "restarts every $every frames"
rc=0
"$play" --reload-every "$every" "$@" || rc=$?
[ "$rc" = 0 ] || echo "restarts: failed with restarts every $every frames: GV_RESTART_EVERY=$every ctest -R '^$name\$' runs it again"
exit "$rc"

#!/bin/sh
# Usage: restart_every.sh <test name> <row> <gv_play> <gv_play arguments...>
# A run with timed restarts (gv_play --reload-every N) whose interval is taken from the count of
# commits (commit_count.sh), as the explorer's seeds are, so that each landing's restarts cut the
# run at other places than the one before: N from 360 to 920 frames, each row of a landing
# another. Below some 360 frames the coal wagon's rounds do not fit between two restarts (the
# runs with restarts every 300 frames show that on their own); up to 920 the runs make as many
# restarts on the whole as from 450 to 777 did, the band from 360 to 449 included.
# GV_RESTART_EVERY=N runs with N instead (what a failure prints, to run it again).
set -eu
name=$1
row=$2
play=$3
shift 3
. "$(dirname "$0")/commit_count.sh"
every="${GV_RESTART_EVERY:-}"
if [ -z "$every" ]; then
  n="$(commit_count)"
  every="$((360 + (n * 151 + row * 97) % 561))"
fi
echo "restarts every $every frames"
rc=0
"$play" --reload-every "$every" "$@" || rc=$?
[ "$rc" = 0 ] || echo "restarts: failed with restarts every $every frames: GV_RESTART_EVERY=$every ctest -R '^$name\$' runs it again"
exit "$rc"

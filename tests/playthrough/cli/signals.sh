#!/usr/bin/env bash
# Usage: signals.sh <gv_play> <data folder> <scratch folder> <runs>
# gv_play ended by SIGTERM, SIGINT or SIGHUP while the game saves again and again: each run
# ends by its signal, the next run on the same --user folder takes it again (it holds only what
# the runs made, its mark up to date), and a run without --user leaves no temporary folder.
# The runs take turns with and without --user and among the three signals; each is ended at a
# random moment of the restarts, and prints its script's log so far. A run past its time limit
# (GV_PLAY_TIME_LIMIT) ends so too. At the end a script passes in the folder.
set -u
play=$1 data=$2 scratch=$3 runs=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch/tmp"
cd "$scratch" || exit 1
export GV_BACKEND=headless TMPDIR=$scratch/tmp
bad=0 ended=0 inside=0
fail() { echo "FAILED: $*"; bad=1; }
for i in $(seq "$runs"); do
  sig=$(echo TERM INT HUP | cut -d' ' -f$((i % 3 + 1)))
  user=
  [ $((i % 2)) -eq 1 ] && user=k
  touch started
  "$play" --data "$data" ${user:+--user "$user"} "$here/saves_often.play" >out.txt 2>&1 &
  pid=$!
  # Once the run's first save is written the game restarts from it again and again (a kept
  # folder's earlier save does not count: a signal before gv_play has begun ends it unheard).
  # However slow the machine, the wait ends with that save or with the run.
  while [ -z "$(find "${user:-tmp}" -name '*_se.xml' -newer started 2>/dev/null | head -n 1)" ] &&
    kill -0 $pid 2>/dev/null; do
    sleep 0.05
  done
  sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
  kill -$sig $pid 2>/dev/null
  { wait $pid; } 2>/dev/null # the shell's word on how its job ended
  rc=$?
  want=$((128 + $(kill -l $sig)))
  if [ $rc -eq 0 ]; then
    echo "note: run $i ended before its $sig"
  elif [ $rc -ne $want ]; then
    fail "run $i${user:+ with --user}: exit $rc, not $want (SIG$sig)"
    cat out.txt
    # A folder refused stays refused: the runs after start from a new one.
    [ $rc -eq 2 ] && rm -rf k
  else
    ended=$((ended + 1))
    # Ended from outside, the run says so and prints what its script did so far: without
    # --user the first save comes with the new player, at the login's OK, so the log shows
    # that click or one after it (a kept folder holds an earlier run's save, and its run may
    # end before its first line).
    { grep -q "^gv_play: ended by signal $(kill -l $sig) .* in saves_often.play; its log so far:" out.txt &&
      { [ -n "$user" ] || grep -Eq '^  \[ *[0-9.]*\] (click [A-Za-z0-9_]+|reload)$' out.txt; }; } ||
      { fail "run $i (SIG$sig) printed no log"; cat out.txt; }
    # A write cut short shows as the atomic writer's temporary, which the mark lists.
    [ -n "$user" ] && [ -n "$(find k -name '*.tmp[0-9]*' | head -n 1)" ] && inside=$((inside + 1))
  fi
  [ -z "$(ls -A tmp)" ] || { fail "run $i (SIG$sig) left a temporary folder"; ls -AR tmp | head; rm -rf tmp/*; }
done
# Past its time limit a run ends as by a signal, with its log, and fails. The limit runs from
# the script's first line, so that line is in the log however long the game took to start.
printf 'until-state STATE_MAIN_MENU 20\nwait 800\n' >long.play
GV_PLAY_TIME_LIMIT=4 "$play" --data "$data" long.play >out.txt 2>&1
rc=$?
{ [ $rc -eq 1 ] && grep -q '^gv_play: ran past its time limit of 4 s (GV_PLAY_TIME_LIMIT) in long.play; its log so far:' out.txt &&
  grep -q '^  \[ *[0-9.]*\] until-state STATE_MAIN_MENU 20$' out.txt; } || { fail "the run past its time limit: exit $rc"; cat out.txt; }
[ -z "$(ls -A tmp)" ] || { fail "the run past its time limit left a temporary folder"; ls -AR tmp | head; rm -rf tmp/*; }
"$play" --data "$data" --user k "$here/passes.play" >out.txt 2>&1 ||
  { fail "the --user folder the signals left is not taken again"; cat out.txt; }
echo "$ended of $runs runs ended by their signal, $inside of them with --user inside a save's write"
[ $bad = 0 ] && echo "signals ok"
exit $bad

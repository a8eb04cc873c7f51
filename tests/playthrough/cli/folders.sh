#!/bin/sh
# Usage: folders.sh <gv_play> <data folder> <scratch folder> <explore save>
# gv_play's folders: what it did not make it never deletes or replaces (a --user or
# --keep-saves or --shots folder holding a file of its own, below the harness's folders too, the working
# folder, a plain file, an earlier run's failures), and a run ended by a signal leaves no
# temporary folder; a relative path is the command's folder's, never the data folder's; a path
# that names nothing (an empty name, a working folder that was removed) is refused by name
# with exit 2, before anything is written.
set -u
play=$1 data=$2 scratch=$3 save=$4
rm -rf "$scratch"
mkdir -p "$scratch/run"
export GV_BACKEND=headless
cd "$scratch/run" || exit 1
script="$(dirname "$0")/passes.play"
case "$script" in /*) ;; *) script="$OLDPWD/$script" ;; esac
bad=0
fail() { echo "FAILED: $*"; bad=1; }
state() { (cd "$1" && find . -print | LC_ALL=C sort && find . -type f -exec sha1sum {} + | LC_ALL=C sort); }

# refused <expected text> <what is left as it was> gv_play arguments...: exit 2, the text
# on stderr, and the folder or file byte for byte as it was.
refused() {
  want=$1 keep=$2
  shift 2
  before=$(state "$keep" 2>/dev/null; cat "$keep" 2>/dev/null)
  "$play" "$@" >"$scratch/out.txt" 2>"$scratch/err.txt"
  rc=$?
  [ $rc -eq 2 ] || fail "exit $rc, not 2, for: $*"
  grep -qF -- "$want" "$scratch/err.txt" || { fail "no \"$want\" on stderr for: $*"; cat "$scratch/err.txt"; }
  [ "$(state "$keep" 2>/dev/null; cat "$keep" 2>/dev/null)" = "$before" ] || fail "$keep changed for: $*"
}

mkdir mine && echo "a save of my own" >mine/profile.xml
refused "--user $PWD/mine is not empty (it holds profile.xml)" mine --data "$data" --user mine "$script"
refused "--keep-saves $PWD/mine is not empty" mine --data "$data" --keep-saves mine "$script"
refused "--shots $PWD/mine is not empty" mine --data "$data" --shots mine "$script"
echo plain >plain.txt
refused "--user $PWD/plain.txt is not a folder" plain.txt --data "$data" --user plain.txt "$script"
# The working folder holds files of its own: --user . is refused and it is left untouched.
refused "--user $PWD/ is not empty" . --data "$data" --user . "$script"
refused "the script names no path (an empty name)" . --data "$data" ""
refused "--keep-saves names no path (an empty name)" . --data "$data" --keep-saves "" "$script"
refused "--user names no path" . --data "$data" --user "" "$script"

# A working folder that was removed: a relative path names nothing.
mkdir gone
(cd gone && rmdir ../gone && "$play" --data "$data" --user u passes.play >../out.txt 2>../err.txt; echo $? >../rc.txt)
[ "$(cat rc.txt)" = 2 ] || fail "exit $(cat rc.txt), not 2, in a removed working folder"
grep -qF -- '--user "u": the folder the command ran in cannot be named' err.txt || { fail "no refusal naming --user"; cat err.txt; }

# A new relative --user folder is made where the command runs and kept; a second run takes it
# again (it holds only what the harness made), a file of the user's put there refuses the next.
"$play" --data "$data" --user u "$script" "$script" >out.txt 2>&1 || { fail "the run with a new --user folder failed"; cat out.txt; }
[ -f u/gv_play-user ] && [ -d u/userdata ] || fail "the --user folder is not where the command ran"
"$play" --data "$data" --user u "$script" >out.txt 2>&1 || { fail "the second run in the harness's --user folder failed"; cat out.txt; }
# Each script of a run starts afresh from what the one before made, in its own temporary
# folder too.
"$play" --data "$data" "$script" "$script" >out.txt 2>&1 || { fail "two scripts in one run failed"; cat out.txt; }
# A file of someone else's below the harness's folders, or one of the harness's changed since,
# refuses the folder by name and is kept; without it the folder is taken again.
echo "mine" >u/userdata/mine.txt
refused "--user $PWD/u holds $PWD/u/userdata/mine.txt, which gv_play did not make" u --data "$data" --user u "$script"
rm u/userdata/mine.txt
made=$(find u/userdata -type f | head -n 1)
[ -n "$made" ] || fail "the run made no file in its userdata folder"
echo "an edit" >>"$made"
refused "--user $PWD/u holds $PWD/$made, which gv_play did not make" u --data "$data" --user u "$script"
echo "mine" >u/notes.txt
refused "(it holds notes.txt)" u --data "$data" --user u "$script"
rm -rf u

# A --keep-saves (or --user) that cannot be written in, a link to nothing, is refused by name;
# nothing is made where the link points.
ln -s "$PWD/nowhere" dangling
refused "--keep-saves $PWD/dangling cannot be written in: it is a link to nothing" . --data "$data" --keep-saves dangling "$script"
refused "--user $PWD/dangling cannot be written in: it is a link to nothing" . --data "$data" --user dangling "$script"
refused "--keep-saves $PWD/plain.txt/saves cannot be written in: $PWD/plain.txt is not a folder" . --data "$data" --keep-saves plain.txt/saves "$script"
[ ! -e nowhere ] || fail "a folder was made where the link to nothing points"
rm dangling

# A run ended by a signal (a timeout, a cancelled job) leaves no temporary profile folder, and
# one in a kept user folder leaves it to be taken again. The signal ends it as it would have.
printf 'until-state STATE_MAIN_MENU 20\nwait 800\n' >long.play
mkdir tmp
for user in "" k; do
  TMPDIR=$PWD/tmp "$play" --data "$data" ${user:+--user "$user"} long.play >out.txt 2>&1 &
  pid=$!
  profiles=tmp
  [ -n "$user" ] && profiles=$user
  # The run has made its profile folder's first file: ended now, it has that folder to tidy.
  while [ -z "$(find "$profiles" -path '*userdata/*' -type f 2>/dev/null | head -n 1)" ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
  done
  kill -TERM $pid
  wait $pid
  rc=$?
  [ $rc -eq 143 ] || { fail "exit $rc, not 143 (SIGTERM), for a run ended by SIGTERM${user:+ with --user}"; cat out.txt; }
done
[ -z "$(ls -A tmp)" ] || { fail "a run ended by SIGTERM left its temporary folder"; ls -AR tmp | head; }
"$play" --data "$data" --user k "$script" >out.txt 2>&1 ||
  { fail "a --user folder of a run ended by SIGTERM is not taken again"; cat out.txt; }

# The explorer's relative --keep lands where the command runs, and a second failure of the same
# save and seed goes beside the first instead of replacing it. A budget of one game second
# fails every run at once.
mkdir saves && cp "$save" saves/
name=$(basename "$save" .xml)
for n in 1 2; do
  "$play" --data "$data" --explore saves --seeds 1 --detours 0 --budget 1 --keep fails >out.txt 2>&1
  [ $? -eq 1 ] || { fail "the explorer's run $n did not fail on its budget"; cat out.txt; }
done
[ -f "fails/$name-seed1/$name.xml" ] && [ -f "fails/$name-seed1-2/$name.xml" ] ||
  { fail "the explorer's failures are not both in ./fails"; find . -name "*.xml"; }
[ -z "$(find "$data" -name fails)" ] || fail "the explorer wrote its failures into the data folder"

[ $bad = 0 ] && echo "folders ok"
exit $bad

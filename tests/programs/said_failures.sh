#!/usr/bin/env bash
# What the game could not do it says, and a run asked for a result never ends as if it had it:
# beside a running game of the same user a --frames run (with --screenshot or --until-state)
# ends 1 with one line naming the running game and writes no shot, and a player's second start
# says in one line that it hands over to the running game and ends 0, whatever is in the
# single-instance lock's place and whatever runtime folder either start sees (a screen saver
# runs beside it); settings that cannot be written (a read-only settings folder) are named once.
#   said_failures.sh GRAVENMOOR DATA SCRATCH
set -u
game=$1 data=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/home"
. "$(dirname "$0")/check.sh"
S=$scratch
export GV_BACKEND=headless GV_USER_DATA_DIR=$S/home GV_DOCUMENTS_DIR=$S/home GV_CONFIG_DIR=$S/home

lines() { # COUNT WHAT: stderr of the last check has COUNT lines
    [ "$(wc -l <"$S/.err")" -eq "$1" ] || { failed=$((failed + 1)); echo "FAIL $2: $(wc -l <"$S/.err") lines on stderr, not $1"; }
}

# Whether process $1 listens on the game's socket (an abstract one: /proc/net/unix names it).
listens() {
    ls -l /proc/"$1"/fd 2>/dev/null | grep -o 'socket:\[[0-9]*\]' | tr -d 'socket:[]' >"$S/.fds"
    awk 'NR == FNR { fd[$1]; next } $8 ~ /^@gravenmoor-/ && ($7 in fd) { found = 1 } END { exit !found }' \
        "$S/.fds" /proc/net/unix
}

# The first game runs until it is ended here (or its own limit passes), with whatever is in
# the lock's place; a second start of the same user then hands over to it. Both games run
# without root's right to override file permissions, so that a file the user may not read
# or write stays so for them.
saves="$S/home/Brenquist/Gravenmoor - Velmorath CE"
lock=$saves/Gravenmoor_VelmorathMutex.lock
mkdir -p "$saves"
unprivileged=()
[ "$(id -u)" -eq 0 ] && unprivileged=(setpriv --bounding-set -dac_override,-dac_read_search,-fowner)
for place in none read-only unreadable another-users fifo folder link-to-file link-to-nothing; do
    rm -rf "$lock" "$S/someones"
    echo "someone's own" >"$S/someones"
    case $place in
    read-only) : >"$lock" && chmod 400 "$lock" ;;
    unreadable) : >"$lock" && chmod 200 "$lock" ;;
    another-users) [ "$(id -u)" -eq 0 ] || { echo "skip another user's lock: needs root"; continue; }
                   : >"$lock" && chmod 666 "$lock" && chown 65534:65534 "$lock" ;;
    fifo) mkfifo "$lock" ;;
    folder) mkdir "$lock" ;;
    link-to-file) ln -s "$S/someones" "$lock" ;;
    link-to-nothing) ln -s "$S/nowhere" "$lock" ;;
    esac
    "${unprivileged[@]}" "$game" --data "$data" --frames 1000000 --time-limit 120 --screenshot "$S/first.png" \
        >"$S/first.out" 2>&1 &
    first=$!
    while kill -0 $first 2>/dev/null && ! listens $first; do sleep 0.1; done
    # Stopped, it still holds its guards and takes messages, and draws no frames meanwhile.
    kill -STOP $first
    running="the game is already running for this user (process $first)"
    if [ $place = none ]; then
        check 1 err "gravenmoor: no shot: $running" "$game" --data "$data" --frames 30 --screenshot "$S/shot.png"
        lines 1 "a shot beside a running game"
        [ -e "$S/shot.png" ] && { failed=$((failed + 1)); echo "FAIL a shot was written beside a running game"; }
        check 1 err "gravenmoor: no shot: $running" "$game" --data "$data" --frames 30 --until-state 4 --verbose
        # A screen saver runs beside the game.
        check 0 out "gravenmoor: wrote $S/saver.png" "$game" --data "$data" --frames 5 --screenshot "$S/saver.png" -screensaver
    fi
    check 0 err "gravenmoor: $running; its window is brought to the front" "${unprivileged[@]}" "$game" --data "$data"
    lines 1 "a player's second start beside a game with $place in the lock's place"
    kill -CONT $first
    kill -0 $first 2>/dev/null ||
        { failed=$((failed + 1)); echo "FAIL the first game with $place in the lock's place did not run"; cat "$S/first.out"; }
    kill -TERM $first
    wait $first 2>/dev/null
    [ "$(cat "$S/someones")" = "someone's own" ] || { failed=$((failed + 1)); echo "FAIL the file a link names was changed"; }
    [ -e "$S/nowhere" ] && { failed=$((failed + 1)); echo "FAIL a file was made where a link points"; }
done
rm -rf "$lock"

# One game per user's saves whatever runtime folder a start sees: a start in a desktop session
# (XDG_RUNTIME_DIR) and one without a session (su, cron: its own TMPDIR) on the same saves,
# this one spelling the folder through a link, started at once: one runs, the other hands
# over to it naming it. Which one wins is the race's.
mkdir -p "$S/session" "$S/tmp"
ln -sfn "$S/home" "$S/home-link"
for pair in 1 2; do
    env XDG_RUNTIME_DIR="$S/session" "$game" --data "$data" >"$S/session.out" 2>&1 &
    session=$!
    env -u XDG_RUNTIME_DIR TMPDIR="$S/tmp" GV_USER_DATA_DIR="$S/home-link" "$game" --data "$data" >"$S/nosession.out" 2>&1 &
    nosession=$!
    rows=$((rows + 1))
    # Until one has ended, or both listen for a second start: two games on the same saves.
    while kill -0 $session 2>/dev/null && kill -0 $nosession 2>/dev/null && ! { listens $session && listens $nosession; }; do
        sleep 0.1
    done
    if kill -0 $session 2>/dev/null && kill -0 $nosession 2>/dev/null; then
        failed=$((failed + 1))
        echo "FAIL pair $pair: with and without XDG_RUNTIME_DIR, two games run on one user's saves"
        kill -TERM $session $nosession
        wait $session $nosession 2>/dev/null
        continue
    fi
    if kill -0 $session 2>/dev/null; then runs=$session ended=$nosession said=$S/nosession.out; else runs=$nosession ended=$session said=$S/session.out; fi
    code=0
    wait $ended || code=$?
    want="gravenmoor: the game is already running for this user (process $runs); its window is brought to the front"
    if [ $code -eq 0 ] && [ "$(cat "$said")" = "$want" ] && kill -0 $runs 2>/dev/null; then
        echo "ok   pair $pair: with and without XDG_RUNTIME_DIR on one user's saves, one runs"
    else
        failed=$((failed + 1))
        echo "FAIL pair $pair: with and without XDG_RUNTIME_DIR on one user's saves: the one that ended (exit $code) said:"
        sed 's/^/  /' "$said"
        kill -0 $runs 2>/dev/null || echo "  and the other did not run"
    fi
    kill -TERM $runs 2>/dev/null
    wait $runs 2>/dev/null
done

# A settings folder that cannot be written in: every setting fails alike, said once by name.
# Root writes anywhere; without its right to override file permissions it cannot.
mkdir -p "$S/ro" && chmod 555 "$S/ro"
check 0 err+ "The settings file $S/ro/registry.dat is not written: Permission denied" \
    env GV_CONFIG_DIR="$S/ro" "${unprivileged[@]}" "$game" --data "$data" --frames 5 --screenshot "$S/ro.png"
[ "$(grep -c registry.dat "$S/.err")" -eq 1 ] ||
    { failed=$((failed + 1)); echo "FAIL registry.dat is named $(grep -c registry.dat "$S/.err") times, not once"; }
chmod 755 "$S/ro"
finish

#!/bin/sh
# Usage: game_lines.sh <gv_play> <data folder>
# What the game says shows beside the script's lines: with --verbose, each sound it plays
# ("game: PlaySound = <key>"); in a failure's report without --verbose, the note on a save it
# read ("game: SaveGame: <file>: ...").
set -u
play=$1 data=$2
here=$(cd "$(dirname "$0")" && pwd)
bad=0
out=$("$play" --data "$data" --verbose "$here/passes.play" 2>&1)
printf '%s\n' "$out" | grep -q '^PASS passes.play' || { echo "FAILED: passes.play did not pass"; bad=1; }
printf '%s\n' "$out" | grep -qE '^  \[ *[0-9.]+\] game: PlaySound = SE_' ||
  { echo "FAILED: --verbose shows no sound the game played"; bad=1; }
[ "$bad" = 0 ] || printf '%s\n' "$out"
out=$("$play" --data "$data" "$here/load_note_then_fails.play" 2>&1)
printf '%s\n' "$out" | grep -q '^FAIL load_note_then_fails.play:7: expected state' ||
  { echo "FAILED: the script did not fail on its line 7"; bad=1; }
printf '%s\n' "$out" | grep -qE '^  \[ *[0-9.]+\] game: SaveGame: .*/Note_se.xml: a byte that is not UTF-8' ||
  { echo "FAILED: the failure's report shows no note of the save's load"; bad=1; }
[ "$bad" = 0 ] || { printf '%s\n' "$out"; exit 1; }
echo "game lines shown"

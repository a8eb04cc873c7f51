#!/bin/sh
# Usage: game_lines.sh <gv_play> <data folder> <scratch folder>
# What the game says shows beside the script's lines: with --verbose, each sound it plays
# ("game: PlaySound = <key>") and each warning on a sound it plays (the click's effect with the
# size of its samples left open, as a pipe writes it: "game: Sound <file>: ..."); in a
# failure's report without --verbose, the note on a save it read ("game: SaveGame: <file>: ...").
set -u
play=$1 data=$2 scratch=$3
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
# The data linked, not copied (45 MB), the click's effect written anew beside them.
rm -rf "$scratch"
mkdir -p "$scratch"
cp -al "$data" "$scratch/data" 2>/dev/null || cp -R "$data" "$scratch/data"
click="$scratch/data/sounds/click/btn_down.wav"
cp "$data/sounds/click/btn_down.wav" "$scratch/open.wav"
printf '\377\377\377\377' | dd of="$scratch/open.wav" bs=1 seek=40 conv=notrunc 2>/dev/null
rm "$click" && cp "$scratch/open.wav" "$click"
out=$("$play" --data "$scratch/data" --verbose "$here/last_click_effect.play" 2>&1)
printf '%s\n' "$out" | grep -q '^PASS last_click_effect.play' || { echo "FAILED: last_click_effect.play did not pass"; bad=1; }
printf '%s\n' "$out" | grep -qE '^  \[ *[0-9.]+\] game: Sound sounds\\click\\btn_down.wav: ' ||
  { echo "FAILED: --verbose shows no warning on the click's effect"; bad=1; }
[ "$(printf '%s\n' "$out" | grep -cF 'game: Sound sounds\click\btn_down.wav: ')" -le 1 ] ||
  { echo "FAILED: --verbose shows the warning on the click's effect more than once"; bad=1; }
rm -rf "$scratch"
[ "$bad" = 0 ] || { printf '%s\n' "$out"; exit 1; }
echo "game lines shown"

#!/usr/bin/env bash
# A translator's round trip on a copy of the placeholder data: export the texts from the
# sources and layouts, fill every cell of the second language (Russian) with a marked text,
# import it, then run the program itself to its main menu and login, the menus and the guide,
# and the main story and the bonus chapter with the autoplayer, all in that language. The
# game lists each text it looks up and cannot show in that language ($GV_LOC_MISSES), the
# texts of its layouts included; the result is that list, which must be empty. It lists too
# the texts too big for their box ($GV_LOC_OVERFLOWS): the mark makes the HUD's captions two
# rows in boxes of one, which the list must name.
#   round_trip.sh LOCTOOL GV_LOC_FILL GV_PLAY DATA SOURCES SCRATCH GRAVENMOOR
set -u
loctool=$1 fill=$2 gv_play=$3 data=$4 sources=$5 scratch=$6 gravenmoor=$7
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
D=$scratch/data
cp -R "$data" "$D" || exit 1
"$loctool" --data "$D" --sources "$sources" -export >/dev/null || { echo "FAIL -export"; exit 1; }
"$fill" "$D" || { echo "FAIL filling loc_rus.xml"; exit 1; }
"$loctool" --data "$D" -import || { echo "FAIL -import"; exit 1; }
printf '[Game]\r\nLanguage=1\r\n' >"$D/game.ini"
# The language's fonts (fonts\LANG1) are the placeholder data's own.

misses=$scratch/misses.txt overflows=$scratch/overflows.txt
: >"$misses"
: >"$overflows"
export GV_LOC_OVERFLOWS=$overflows
failed=0
# The program as a player starts it, headless, until its login has come up over the menu.
GV_LOC_MISSES=$misses "$gravenmoor" --data "$D" --until-state 4 --frames 600 --time-limit 240 \
  --screenshot "$scratch/menu.png" >"$scratch/gravenmoor.txt" 2>&1 ||
  { echo "FAIL gravenmoor did not reach the main menu:"; tail -n 5 "$scratch/gravenmoor.txt"; failed=1; }
GV_LOC_MISSES=$misses "$gv_play" --data "$D" "$here/menus.play" || failed=1
for run in "--finish story" "--finish chapter --from bonus_chapter_start.xml"; do
  # shellcheck disable=SC2086 # the run's words
  GV_LOC_MISSES=$misses "$gv_play" --data "$D" $run || failed=1
done
# The list holds texts with letters only, in UTF-8.
untranslated=$(sort -u "$misses")
if [ -n "$untranslated" ]; then
  echo "FAIL texts shown untranslated (section, text):"
  printf '%s\n' "$untranslated" | sed 's/^/  /'
  failed=1
fi
for widget in GAMEMENU_L_MENU_text GAMEMENU_L_GUIDE_text; do
  grep -q "^screen/GameMenu/layout.xml"$'\t'"$widget"$'\t' "$overflows" ||
    { echo "FAIL the texts too big for their box lack the HUD caption $widget"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "round trip: every text shown was translated ($(sort -u "$overflows" | wc -l) too big for their box)"
exit "$failed"

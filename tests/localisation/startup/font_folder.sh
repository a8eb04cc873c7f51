#!/usr/bin/env bash
# The program in a language whose font folder is missing draws no text at all; its start
# names the folder in one line on stderr, without --verbose. With the folder there (the
# placeholder data hold fonts\LANG1), nothing is said of fonts.
#   font_folder.sh GRAVENMOOR DATA SCRATCH
set -u
game=$1 data=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/home"
D=$scratch/data
cp -R "$data" "$D" || exit 1
printf '[Game]\r\nLanguage=1\r\n' >"$D/game.ini"
export GV_USER_DATA_DIR=$scratch/home GV_DOCUMENTS_DIR=$scratch/home GV_CONFIG_DIR=$scratch/home
run() { # run NAME: the game's first frame; its stderr in $scratch/NAME.err
  "$game" --data "$D" --frames 1 --screenshot "$scratch/$1.png" >/dev/null 2>"$scratch/$1.err" ||
    { echo "FAIL the game did not start ($1):"; cat "$scratch/$1.err"; exit 1; }
}
run present
if grep -a 'fonts/LANG' "$scratch/present.err"; then
  echo "FAIL a font folder named although fonts\\LANG1 is there"
  exit 1
fi
rm -rf "$D/fonts/LANG1"
run missing
lines=$(grep -ac 'fonts/LANG' "$scratch/missing.err")
if [ "$lines" -ne 1 ] || ! grep -aq '^Texts: language 1 (Russian) has no fonts: the folder fonts/LANG1 is missing' "$scratch/missing.err"; then
  echo "FAIL the missing fonts/LANG1 is not named in one line; stderr was:"
  cat "$scratch/missing.err"
  exit 1
fi
echo "font folder ok"

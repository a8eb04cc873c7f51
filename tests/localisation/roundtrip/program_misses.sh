#!/usr/bin/env bash
# The program itself, in a language whose column the texts leave empty (the placeholder
# data's Russian), lists every text it shows untranslated ($GV_LOC_MISSES): those its code
# looks up and those its layouts' labels show, the login's and the main menu's among them; its
# start says how many texts fall back to English.
#   program_misses.sh GRAVENMOOR DATA SCRATCH
set -u
gravenmoor=$1 data=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/home"
D=$scratch/data
# Linked, not copied: only game.ini differs, and it is written afresh.
cp -al "$data" "$D" 2>/dev/null || cp -R "$data" "$D" || exit 1
rm -f "$D/game.ini"
printf '[Game]\r\nLanguage=1\r\n' >"$D/game.ini"
misses=$scratch/misses.txt
if ! GV_LOC_MISSES=$misses GV_USER_DATA_DIR=$scratch/home GV_DOCUMENTS_DIR=$scratch/home GV_CONFIG_DIR=$scratch/home \
  GV_RUNTIME_DIR=$scratch/home "$gravenmoor" --data "$D" --until-state 4 --frames 600 --time-limit 240 \
  --screenshot "$scratch/menu.png" >"$scratch/out.txt" 2>&1; then
  echo "FAIL gravenmoor did not reach the main menu:"
  sed 's/^/  /' "$scratch/out.txt" | tail -n 5
  exit 1
fi
failed=0
for row in $'login_layout\tWelcome! Enter your name' $'mainmenu_layout\tNot you? Click here'; do
  grep -qxF -- "$row" "$misses" || { echo "FAIL the misses lack the layout text: ${row/$'\t'/ | }"; failed=1; }
done
# The start says in one line that the column is empty and how many texts show in English.
[ "$(grep -ac ' are shown in English\.$' "$scratch/out.txt")" -eq 1 ] &&
  grep -aq '^Texts: language 1 (Russian) is translated for 0 of the [0-9]* texts of .*loc.xml: [0-9]* are shown in English\.$' \
    "$scratch/out.txt" || { echo "FAIL the start does not say once that the Russian column is empty"; failed=1; }
# The code's own lookups are listed as before.
grep -qv $'_layout\t' "$misses" || { echo "FAIL the misses list no text code looked up"; failed=1; }
if [ "$failed" -ne 0 ]; then
  echo "the misses were:"
  sed 's/^/  /' "$misses"
  exit 1
fi
echo "the program lists the layout texts it shows untranslated ($(grep -c $'_layout\t' "$misses") of $(wc -l <"$misses"))"

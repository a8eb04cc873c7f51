#!/usr/bin/env bash
# The program itself, in a language whose column the texts leave empty (the placeholder
# data's Russian), lists every text it shows untranslated ($GV_LOC_MISSES): those its code
# looks up and those its layouts' labels show, the login's and the main menu's among them; its
# start says how many texts fall back to English. The list is named relative to the folder the
# program started in, and nothing is written into the data folder; a name that is no regular
# file is refused in one line.
#   program_misses.sh GRAVENMOOR DATA SCRATCH
set -u
gravenmoor=$1 data=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/home"
D=$scratch/data
# Linked, not copied: only game.ini differs, and it is written afresh.
cp -al "$data" "$D" 2>/dev/null || cp -R "$data" "$D" || exit 1
rm -f "$D/game.ini"
printf '[Game]\r\nLanguage=1\r\n' >"$D/game.ini"
export GV_USER_DATA_DIR=$scratch/home GV_DOCUMENTS_DIR=$scratch/home GV_CONFIG_DIR=$scratch/home
# The list's name as a translator types it: relative to the folder the program starts in,
# which is neither the data folder nor where start-up moves on to.
mkdir -p "$scratch/start"
misses=$scratch/start/misses.txt
(cd "$D" && find . -printf '%p %y %s %T@\n' | sort) >"$scratch/data_before.txt"
if ! (cd "$scratch/start" && GV_LOC_MISSES=misses.txt "$gravenmoor" --data "$D" --until-state 4 --frames 600 \
  --time-limit 240 --screenshot "$scratch/menu.png") >"$scratch/out.txt" 2>&1; then
  echo "FAIL gravenmoor did not reach the main menu:"
  sed 's/^/  /' "$scratch/out.txt" | tail -n 5
  exit 1
fi
failed=0
(cd "$D" && find . -printf '%p %y %s %T@\n' | sort) >"$scratch/data_after.txt"
cmp -s "$scratch/data_before.txt" "$scratch/data_after.txt" ||
  { echo "FAIL the game wrote into the data folder:"; diff "$scratch/data_before.txt" "$scratch/data_after.txt" |
    sed 's/^/  /' | head -n 10; failed=1; }
for row in $'login_layout\tWelcome! Enter your name' $'mainmenu_layout\tNot you? Click here'; do
  grep -qxF -- "$row" "$misses" || { echo "FAIL the misses lack the layout text: ${row/$'\t'/ | }"; failed=1; }
done
# The start says in one line that the column is empty and how many texts show in English.
[ "$(grep -ac ' are shown in English\.$' "$scratch/out.txt")" -eq 1 ] &&
  grep -aq '^Texts: language 1 (Russian) is translated for 0 of the [0-9]* texts of .*loc.xml: [0-9]* are shown in English\.$' \
    "$scratch/out.txt" || { echo "FAIL the start does not say once that the Russian column is empty"; failed=1; }
# The code's own lookups are listed as before.
grep -qv $'_layout\t' "$misses" || { echo "FAIL the misses list no text code looked up"; failed=1; }
# Whatever stands under the list's name that is no regular file is refused in one line, and
# a reader never awaited: a FIFO no one reads from once held the game for good.
mkfifo "$scratch/start/fifo.txt"
mkdir -p "$scratch/start/folder.txt"
ln -s "$scratch/start/nowhere.txt" "$scratch/start/dangling.txt"
ln -s "$misses" "$scratch/start/link.txt"
cp "$misses" "$scratch/misses_kept.txt"
while read -r name why; do
  if ! (cd "$scratch/start" && GV_LOC_MISSES=$name timeout 120 "$gravenmoor" --data "$D" --frames 30) \
    >"$scratch/odd.txt" 2>&1; then
    echo "FAIL with GV_LOC_MISSES=$name the game did not run to its end:"; tail -n 3 "$scratch/odd.txt"; failed=1
  fi
  said=$(grep -a 'GV_LOC_MISSES' "$scratch/odd.txt")
  [ "$(printf '%s\n' "$said" | grep -c .)" -eq 1 ] && printf '%s\n' "$said" | grep -qF -- "$name, which is not written: $why" ||
    { echo "FAIL GV_LOC_MISSES=$name is not refused in one line ($why):"; printf '%s\n' "$said" | sed 's/^/  /'; failed=1; }
done <<'CASES'
fifo.txt it is a FIFO
folder.txt it is a folder
dangling.txt it is a link to nothing
link.txt it is a link
no/such/folder/m.txt No such file or directory
/dev/full it is a device
CASES
[ -e "$scratch/start/nowhere.txt" ] && { echo "FAIL the link to nothing made its target"; failed=1; }
cmp -s "$misses" "$scratch/misses_kept.txt" || { echo "FAIL the list was written through a link"; failed=1; }
if [ "$failed" -ne 0 ]; then
  echo "the misses were:"
  sed 's/^/  /' "$misses"
  exit 1
fi
echo "the program lists the layout texts it shows untranslated ($(grep -c $'_layout\t' "$misses") of $(wc -l <"$misses"))"

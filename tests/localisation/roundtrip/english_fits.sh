#!/usr/bin/env bash
# The translator's check of texts too big for their box ($GV_LOC_OVERFLOWS) on the placeholder
# data in English lists nothing: the login, the menus and the guide, the tutorial with its
# question, the extras' saved message and scenes with the longest messages.
#   english_fits.sh GV_PLAY DATA SCRATCH PLAYTHROUGH_SCRIPTS
set -u
gv_play=$1 data=$2 scratch=$3 scripts=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch/home"
export GV_USER_DATA_DIR=$scratch/home GV_DOCUMENTS_DIR=$scratch/home GV_CONFIG_DIR=$scratch/home
overflows=$scratch/overflows.txt
: >"$overflows"
GV_LOC_OVERFLOWS=$overflows "$gv_play" --data "$data" "$here/menus.play" "$scripts/first_compartment_tutorial.play" \
  "$scripts/extras_saved.play" "$scripts/diary_room.play" "$scripts/poisoners_salon.play" >"$scratch/play.txt" 2>&1 ||
  { echo "FAIL the scripts did not pass:"; tail -n 5 "$scratch/play.txt"; exit 1; }
if [ -s "$overflows" ]; then
  echo "FAIL English texts too big for their box (layout, widget, text, why):"
  sed 's/^/  /' "$overflows"
  exit 1
fi
echo "every English text shown fits its box"

#!/bin/sh
# Usage: relative_paths.sh <gravenmoor> <data folder> <scratch folder>
# Runs the game from the scratch folder with a relative --screenshot and with the default
# shot of --frames: both files land in that folder (the game moves into its data folder at
# start-up), and the data folder is byte for byte what it was before.
set -eu
exe=$1 data=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/run" "$scratch/home"
for v in GV_USER_DATA_DIR GV_DOCUMENTS_DIR GV_CONFIG_DIR; do
  export "$v=$scratch/home"
done
export GV_BACKEND=headless
state() { (cd "$data" && find . -print | LC_ALL=C sort && find . -type f -exec sha1sum {} + | LC_ALL=C sort); }
before=$(state)
cd "$scratch/run"
"$exe" --data "$data" --frames 1 --screenshot rel.png >/dev/null
"$exe" --data "$data" --frames 1 >/dev/null
test -s rel.png || { echo "rel.png is not in the folder the command ran in"; exit 1; }
test -s gravenmoor.png || { echo "the default shot is not in the folder the command ran in"; exit 1; }
if [ "$(state)" != "$before" ]; then
  echo "the data folder changed:"
  printf '%s\n' "$before" > "$scratch/before.txt"
  state > "$scratch/after.txt"
  diff "$scratch/before.txt" "$scratch/after.txt" || true
  exit 1
fi
echo "relative paths ok"

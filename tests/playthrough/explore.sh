#!/bin/sh
# A long soft-lock exploration: the main story's and the bonus chapter's runs write a save at
# every change of scene; from each save, each seed of the range makes a detour and hands over
# to the autoplayer, which must finish the chapter. Prints every failure (its save, seed and
# detour, kept in the failures folder) and a summary: saves tried, detours, failures by scene.
#
#   tests/playthrough/explore.sh [first seed] [last seed] [detours per run] [gv_play options...]
#
# GV_BUILD_DIR names the build (default build/); the saves and failures go to
# $GV_BUILD_DIR/explore/.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${GV_BUILD_DIR:-$ROOT/build}"
FIRST="${1:-1}"; LAST="${2:-20}"; DETOURS="${3:-6}"
[ $# -gt 3 ] && shift 3 || set --
PLAY="$BUILD/tests/playthrough/gv_play"
OUT="$BUILD/explore"
SCRIPTS="$ROOT/tests/playthrough/scripts"
[ -x "$PLAY" ] || { echo "explore: build gv_play first ($PLAY)"; exit 2; }
if [ ! -d "$OUT/saves" ] || [ -z "$(ls "$OUT/saves" 2>/dev/null)" ]; then
  mkdir -p "$OUT/saves"
  echo "explore: the main story's and the bonus chapter's runs write their saves ..."
  "$PLAY" --data "$BUILD/data" --keep-saves "$OUT/saves/main" "$SCRIPTS/main_story.play"
  "$PLAY" --data "$BUILD/data" --keep-saves "$OUT/saves/bonus" "$SCRIPTS/bonus_chapter.play"
  for part in main bonus; do
    for f in "$OUT/saves/$part"/*.xml; do cp "$f" "$OUT/saves/${part}_$(basename "$f")"; done
    rm -r "$OUT/saves/$part"
  done
fi
exec "$PLAY" --data "$BUILD/data" --explore "$OUT/saves" --seeds "$FIRST-$LAST" --detours "$DETOURS" \
  --keep "$OUT/failures" "$@"

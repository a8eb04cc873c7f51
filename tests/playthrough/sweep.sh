#!/bin/sh
# A soft-lock sweep: the explorer from one kept save of each scene of both stories (the first
# save the main story's and the bonus chapter's runs keep there), each seed of the range with
# the given detours, the saves spread over parallel jobs. Prints every lock (its save, seed,
# detour and failure, the saves kept in the failures folder) and the figures: seeds, saves,
# runs, locks by scene.
#
#   tests/playthrough/sweep.sh [first seed] [last seed] [detours per run]
#
# GV_BUILD_DIR names the build (default build/); GV_SWEEP_JOBS the parallel jobs (default:
# the cores); GV_SWEEP_MATCH keeps only the saves whose names hold one of its comma-separated
# texts. The stories' saves are made once, in $GV_BUILD_DIR/explore/saves (explore.sh's); the
# logs and failures go to $GV_BUILD_DIR/sweep/ (a sweep's logs replace the last one's, its
# failures go beside those of earlier sweeps). A passing run takes about 20 CPU-s.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${GV_BUILD_DIR:-$ROOT/build}"
FIRST="${1:-1}"; LAST="${2:-12}"; DETOURS="${3:-10}"
JOBS="${GV_SWEEP_JOBS:-$(nproc)}"
PLAY="$BUILD/tests/playthrough/gv_play"
SAVES="$BUILD/explore/saves"
OUT="$BUILD/sweep"
SCRIPTS="$ROOT/tests/playthrough/scripts"
[ -x "$PLAY" ] || { echo "sweep: build gv_play first ($PLAY)"; exit 2; }
export GV_BACKEND=headless
if [ ! -d "$SAVES" ] || [ -z "$(ls "$SAVES" 2>/dev/null)" ]; then
  echo "sweep: the main story's and the bonus chapter's runs keep their saves ..."
  mkdir -p "$SAVES"
  "$PLAY" --data "$BUILD/data" --keep-saves "$SAVES/main" "$SCRIPTS/main_story.play" >/dev/null &
  "$PLAY" --data "$BUILD/data" --keep-saves "$SAVES/bonus" "$SCRIPTS/bonus_chapter.play" >/dev/null &
  wait
  for part in main bonus; do
    for f in "$SAVES/$part"/*.xml; do cp "$f" "$SAVES/${part}_$(basename "$f")"; done
    rm -r "${SAVES:?}/$part"
  done
fi
# The saves and logs are this sweep's working copies; the failures of earlier sweeps stay, and
# the explorer puts this one's beside them ("-2" after a name already there).
rm -rf "${OUT:?}/saves" "${OUT:?}/logs"
mkdir -p "$OUT/saves" "$OUT/logs" "$OUT/failures"
# One save a scene and story: "main_012_STATE_SCREEN_06.xml" stands for main's 06.
for f in "$SAVES"/*.xml; do
  name="$(basename "$f")"
  scene="$(printf '%s' "$name" | sed -E 's/^(main|bonus)_[0-9]+_(.*)\.xml$/\1_\2/')"
  if [ -n "${GV_SWEEP_MATCH:-}" ]; then
    keep=0
    for m in $(printf '%s' "$GV_SWEEP_MATCH" | tr ',' ' '); do
      case "$name" in *"$m"*) keep=1 ;; esac
    done
    [ "$keep" = 1 ] || continue
  fi
  [ -e "$OUT/saves/.$scene" ] && continue
  : >"$OUT/saves/.$scene"
  cp "$f" "$OUT/saves/$name"
done
count="$(ls "$OUT/saves" | grep -c '\.xml$' || true)"
echo "sweep: $count saves, seeds $FIRST-$LAST, $DETOURS detours, $JOBS jobs"
start=$(date +%s)
ls "$OUT/saves" | grep '\.xml$' | xargs -P "$JOBS" -I{} sh -c \
  '"$0" --data "$1/data" --explore "$2/saves" --match "$3" --seeds "$4-$5" --detours "$6" --keep "$2/failures" \
     >"$2/logs/$3.log" 2>&1 || true' "$PLAY" "$BUILD" "$OUT" {} "$FIRST" "$LAST" "$DETOURS"
runs="$(cat "$OUT"/logs/*.log | grep -cE '^(PASS|LOCK) ' || true)"
locks="$(cat "$OUT"/logs/*.log | grep -c '^LOCK ' || true)"
for log in "$OUT"/logs/*.log; do
  grep -q '^explored:' "$log" || echo "sweep: $(basename "$log" .log) did not finish: $(tail -n 3 "$log")"
  sed -n '/^LOCK /,/^  kept in /p' "$log"
done
echo "sweep: seeds $FIRST-$LAST, $DETOURS detours, $count saves, $runs runs, $locks locks, $(($(date +%s) - start)) s"
cat "$OUT"/logs/*.log | sed -n 's/^LOCK [^:]*: [^:]*:[0-9]*: [^(]* in \(Screen_[0-9A-Za-z]*\) (state.*/\1/p' | sort | uniq -c |
  sed 's/^/  /'
[ "$locks" = 0 ]

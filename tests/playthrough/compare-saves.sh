#!/usr/bin/env bash
# Whether a change keeps the saves: plays the main story's and the bonus chapter's runs with
# the save written at every change of scene kept, and compares each save byte for byte with
# the same save of a reference: a folder of saves kept the same way, or the saves of a git
# revision (built in a scratch worktree). Prints each record (a child element of the save's
# "GameApp") that differs, with both versions, and each save only one side has.
#
#   tests/playthrough/compare-saves.sh REFERENCE_DIR   compare with a folder (main/, bonus/)
#   tests/playthrough/compare-saves.sh --rev REVISION  compare with a revision's saves
#   tests/playthrough/compare-saves.sh --keep DIR      only play, keeping the saves in DIR
#
# GV_BUILD_DIR names the build (default build/; gv_play and the data must be built); this
# build's saves go to $GV_BUILD_DIR/compare-saves/current/, a revision's tree, build and saves
# to $GV_BUILD_DIR/compare-saves/rev-*. Exit code: 0 all identical, 1 a difference, 2 an error.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${GV_BUILD_DIR:-$ROOT/build}" 2>/dev/null && pwd)" || { echo "compare-saves: no build folder"; exit 2; }
SCRIPTS="$ROOT/tests/playthrough/scripts"
WORK="$BUILD/compare-saves"

usage() { echo "usage: compare-saves.sh REFERENCE_DIR | --rev REVISION | --keep DIR"; exit 2; }
[ $# -eq 2 ] || [ $# -eq 1 ] || usage

# play <build> <saves dir>: both runs at once, into <saves dir>/main and <saves dir>/bonus.
play() {
  player="$1/tests/playthrough/gv_play"
  [ -x "$player" ] || { echo "compare-saves: build gv_play first ($player)"; exit 2; }
  mkdir -p "$2"
  pids=""
  for run in main:main_story bonus:bonus_chapter; do
    rm -rf "${2:?}/${run%%:*}"
    GV_BACKEND=headless "$player" --data "$1/data" --keep-saves "$2/${run%%:*}" \
      "$SCRIPTS/${run#*:}.play" >"$2/${run%%:*}.log" 2>&1 &
    pids="$pids $!"
  done
  failed=0
  for pid in $pids; do wait "$pid" || failed=1; done
  if [ "$failed" -ne 0 ]; then
    tail -n 20 "$2/main.log" "$2/bonus.log"
    echo "compare-saves: a run failed ($2/main.log, $2/bonus.log)"; exit 2
  fi
}

# records <save>: one line a record, "name<TAB>text" with the record's lines joined by \001.
records() {
  awk '
    /^    <[^\/]/ {
      if (name != "") print name "\t" text
      name = $0; sub(/^    </, "", name); sub(/[ \/>].*/, "", name)
      n[name]++; if (n[name] > 1) name = name "#" n[name]
      text = $0; next
    }
    name != "" { text = text "\001" $0 }
    END { if (name != "") print name "\t" text }' "$1"
}

# compare <reference dir> <current dir>: every save of both sides.
compare() {
  differ=0
  for part in main bonus; do
    for f in $( (ls "$1/$part" 2>/dev/null; ls "$2/$part" 2>/dev/null) | sort -u); do
      ref="$1/$part/$f" cur="$2/$part/$f"
      if [ ! -f "$ref" ] || [ ! -f "$cur" ]; then
        echo "$part/$f: only in $([ -f "$ref" ] && echo the reference || echo this build)"
        differ=1; continue
      fi
      cmp -s "$ref" "$cur" && continue
      differ=1
      echo "$part/$f differs:"
      records "$ref" >"$WORK/ref.records"
      records "$cur" >"$WORK/cur.records"
      # Records present on one side only, or with other text: the record's lines that differ.
      awk -F '\t' 'NR == FNR { ref[$1] = $2; order[++n] = $1; next }
                   { cur[$1] = $2; if (!($1 in ref)) order[++n] = $1 }
                   END {
                     for (i = 1; i <= n; i++) {
                       k = order[i]
                       if (!(k in ref) || !(k in cur) || ref[k] != cur[k]) print k
                     }
                   }' "$WORK/ref.records" "$WORK/cur.records" |
      while IFS= read -r record; do
        echo "  record $record:"
        diff <(awk -F '\t' -v k="$record" '$1 == k { print $2 }' "$WORK/ref.records" | tr '\001' '\n') \
             <(awk -F '\t' -v k="$record" '$1 == k { print $2 }' "$WORK/cur.records" | tr '\001' '\n') |
          sed -n -e 's/^< /  - /p' -e 's/^> /  + /p' || true
      done
      # Outside the records: the declaration and the "GameApp" element's own line.
      diff <(grep -v '^    ' "$ref") <(grep -v '^    ' "$cur") | sed -n -e 's/^< /  - /p' -e 's/^> /  + /p' || true
    done
  done
  total=$(ls "$2/main" "$2/bonus" 2>/dev/null | grep -c '\.xml$' || true)
  if [ "$differ" -eq 0 ]; then
    echo "compare-saves: all $total saves byte-identical with $1"
  else
    echo "compare-saves: saves differ from $1"
  fi
  return "$differ"
}

mkdir -p "$WORK"
case "$1" in
  --keep)
    [ $# -eq 2 ] || usage
    play "$BUILD" "$2"
    echo "compare-saves: $(ls "$2/main" "$2/bonus" | grep -c '\.xml$') saves kept in $2"
    ;;
  --rev)
    [ $# -eq 2 ] || usage
    sha="$(git -C "$ROOT" rev-parse --verify "$2^{commit}")" || exit 2
    src="$WORK/rev-$sha-src" bld="$WORK/rev-$sha-build" saves="$WORK/rev-$sha-saves"
    if [ ! -d "$saves/main" ]; then
      [ -d "$src" ] || git -C "$ROOT" worktree add --detach "$src" "$sha" >/dev/null
      cmake -S "$src" -B "$bld" -G Ninja -DGV_TESTS=ON >/dev/null
      cmake --build "$bld" -j4 --target gv_play gv_data >/dev/null || { echo "compare-saves: $2 does not build"; exit 2; }
      play "$bld" "$saves"
      git -C "$ROOT" worktree remove --force "$src"
    fi
    play "$BUILD" "$WORK/current"
    compare "$saves" "$WORK/current"
    ;;
  -*) usage ;;
  *)
    [ $# -eq 1 ] && [ -d "$1" ] || usage
    play "$BUILD" "$WORK/current"
    compare "$1" "$WORK/current"
    ;;
esac

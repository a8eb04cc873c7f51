#!/bin/sh
# Runs the layer check over small trees that follow the layer table of the real document:
# includes downward and within a layer pass; any include of a higher layer fails and is named,
# and so does an include from one chapter's folder into another's.
# Usage: planted_includes.sh <check-layers> <architecture.md>
set -eu
CHECK="$1"
DOC="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0

# make_tree <name> <file> <include>...: a tree with clean files plus one planted file.
make_tree() {
  tree="$WORK/$1"
  mkdir -p "$tree/docs" "$tree/base" "$tree/files" "$tree/graphics/swtri" "$tree/app" "$tree/scenes/ch1"
  cp "$DOC" "$tree/docs/architecture.md"
  printf '#include "platform/Clock.h"\n' >"$tree/base/Clean.h"
  printf '#include "base/Utils.h"\n#include "files/GrpFile.h"\n' >"$tree/files/Clean.cpp"
  printf '#include "graphics/Rect.h"\n' >"$tree/graphics/swtri/Clean.cpp"
  printf '#include "graphics/swtri/SoftwareRasteriser.h"\n' >"$tree/graphics/Clean.cpp"
  printf '#include "sound/SoundEngine.h"\n#include <vector>\n' >"$tree/app/Clean.cpp"
  # A chapter includes the base, the catalogue and its own files; the files directly in
  # scenes/ may include every chapter.
  printf '#include "game/GameApp.h"\n#include "scenes/common/StoryState.h"\n#include "scenes/Scenes.h"\n#include "scenes/ch1/Screen_01.h"\n' \
    >"$tree/scenes/ch1/Clean.cpp"
  printf '#include "scenes/ch1/Screen_01.h"\n#include "scenes/ch2/Screen_20.h"\n' >"$tree/scenes/StoryState.cpp"
  if [ $# -ge 3 ]; then
    mkdir -p "$tree/$(dirname "$2")"
    printf '// planted\n  #  include "%s"\n' "$3" >"$tree/$2"
  fi
}

expect_pass() {
  make_tree "$@"
  if ! out="$("$CHECK" "$WORK/$1" 2>&1)"; then
    echo "FAIL: $1 should pass: $out"; failures=$((failures + 1))
  fi
}

expect_fail() {
  make_tree "$@"
  if out="$("$CHECK" "$WORK/$1" 2>&1)"; then
    echo "FAIL: $1 should fail: $out"; failures=$((failures + 1))
  elif ! printf '%s\n' "$out" | grep -q "^$2:2: includes \"$3\""; then
    echo "FAIL: $1 does not name $2: $out"; failures=$((failures + 1))
  fi
}

expect_pass clean
expect_pass same_layer graphics/swtri/Fillers.cpp graphics/MemoryImage.h
expect_fail files_to_app files/Bad.cpp app/AppBase.h
expect_fail base_to_files base/Bad.h files/GrpFile.h
expect_fail graphics_to_sound graphics/Bad.h sound/SoundEngine.h
expect_fail swtri_to_app graphics/swtri/Bad.cpp app/Utils.h
expect_fail app_to_studio app/Bad.cpp studio/hxWidget.h
expect_fail scenes_untouched_but_game_to_scenes game/Bad.cpp scenes/ch1/Scene.h

# Nothing else crosses a chapter (the clean tree holds the includes that may).
expect_fail chapter_to_chapter scenes/ch1/Screen_02.cpp scenes/ch2/Screen_20.h
expect_fail chapter_header_to_chapter scenes/ch2/Screen_21.h scenes/ch1/ChapterOne.h
expect_fail chapter_to_answers scenes/ch1/Screen_02.cpp scenes/LaterFlags.h
expect_fail base_to_chapter scenes/common/Bad.h scenes/ch1/Screen_01.h

# A document without the table is an error, not a pass.
mkdir -p "$WORK/notable/docs"
printf '# Architecture\n' >"$WORK/notable/docs/architecture.md"
if "$CHECK" "$WORK/notable" >/dev/null 2>&1; then
  echo "FAIL: a missing layer table passed"; failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "planted includes: all cases as expected"

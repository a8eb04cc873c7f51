#!/usr/bin/env bash
# Usage: changed_archive.sh <gravenmoor> <data folder> <scratch folder>
# The logos, the intro's and the main menu's screens and the sounds in one group archive
# (packed by the game's own -makegroup, their loose files gone); the archive is changed under
# a --frames run to the main menu once the first logo is up, long before the intro and the
# menu are read: touched, replaced by rename with its members at other places, or cut short.
# Touched or replaced, the run reads every file from the archive listed again and reaches the
# main menu (exit 0 in state 4); cut short, it says in a box that its data changed and to
# restart. Each log names the archive as changed.
set -u
exe=$1 data=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/pack"
export GV_BACKEND=headless GV_USER_DATA_DIR="$scratch/home" GV_DOCUMENTS_DIR="$scratch/home" GV_CONFIG_DIR="$scratch/home"
cp -r "$data" "$scratch/data"
printf '%s\n' 'Logo\*.* r' 'screen\Intro1\*.* r' 'screen\mainmenu\*.* r' 'screen\MainMenu\*.* r' 'sounds\*.* r' \
  >"$scratch/data/group.cfg"
(cd "$scratch/pack" && "$exe" --data "$scratch/data" -makegroup) >"$scratch/pack.out" 2>&1 ||
  { echo "FAIL the archive is not packed:"; cat "$scratch/pack.out"; exit 1; }
rm -rf "$scratch/data/Logo" "$scratch/data/screen/Intro1" "$scratch/data/screen/mainmenu" "$scratch/data/screen/MainMenu" \
  "$scratch/data/sounds" \
  "$scratch/data/group.cfg"
# The same members behind a first one, so that every member stands at another place.
mkdir -p "$scratch/moved/AAA"
head -c 4096 /dev/zero >"$scratch/moved/AAA/padding.bin"
cp -r "$scratch/pack/newgrp.grp" "$scratch/listed.grp"
grp=$scratch/data/data.grp
failed=0
for change in touch rename cut; do
  cp "$scratch/listed.grp" "$grp"
  if [ "$change" = rename ]; then
    # Packed from a copy of the loose start that the run's data no longer holds.
    rm -rf "$scratch/again" && cp -r "$data" "$scratch/again" && cp -r "$scratch/moved/AAA" "$scratch/again/"
    printf '%s\n' 'AAA\*.* r' 'Logo\*.* r' 'screen\Intro1\*.* r' 'screen\mainmenu\*.* r' 'screen\MainMenu\*.* r' \
      'sounds\*.* r' \
      >"$scratch/again/group.cfg"
    (cd "$scratch/pack" && rm -f newgrp.grp && "$exe" --data "$scratch/again" -makegroup) >"$scratch/pack.out" 2>&1 ||
      { echo "FAIL the second archive is not packed:"; cat "$scratch/pack.out"; exit 1; }
  fi
  out=$scratch/$change.out
  rm -f "$out"
  "$exe" --data "$scratch/data" --until-state 4 --frames 30 --time-limit 120 --verbose \
    --screenshot "$scratch/$change.png" >"$out" 2>&1 &
  pid=$!
  # The first logo's layout is loaded: the intro and the menu come seconds later, on the clock.
  while kill -0 "$pid" 2>/dev/null && ! grep -q 'LoadLayout(Logo\\kestova\\layout.xml) took' "$out"; do
    sleep 0.05
  done
  case $change in
  touch) touch "$grp" ;;
  rename) mv "$scratch/pack/newgrp.grp" "$grp" ;;
  cut) truncate -s $(($(stat -c %s "$grp") / 2)) "$grp" ;;
  esac
  rc=0
  wait "$pid" || rc=$?
  said="Group archive $grp changed since the game listed it: "
  case $change in
  cut) said="${said}its directory cannot be read" ;;
  *) said="${said}it is listed again" ;;
  esac
  if [ "$change" = cut ]; then
    # The main menu's screen is gone with the archive: the game says so in the desktop's box
    # (the headless back end's answers OK at once) and ends at its OK.
    if ! grep -qF "MessageBox [Gravenmoor: Velmorath Collector's Edition] The game's data changed while the game was running: \"screen\\mainmenu\\layout.xml\" can no longer be read" "$out" ||
      ! grep -q '^Restart the game' "$out"; then
      echo "FAIL cut: no box saying the data changed, with the remedy:"
      grep -v -e '^LoadLayout(' -e 'took' "$out" | tail -n 6 | sed 's/^/  /'
      failed=1
    fi
  elif [ "$rc" -ne 0 ] || ! grep -q "after [0-9]* frames in state 4" "$out"; then
    echo "FAIL $change: the run did not reach the main menu (exit $rc):"
    grep -e '^gravenmoor:' -e 'cannot' "$out" | tail -n 6 | sed 's/^/  /'
    failed=1
  elif grep -q -e 'cannot be read' -e 'missing or unreadable' -e 'changed since it was read' "$out"; then
    echo "FAIL $change: a file was not read from the archive listed again:"
    grep -e 'cannot be read' -e 'missing or unreadable' -e 'changed since it was read' "$out" | head -n 3 | sed 's/^/  /'
    failed=1
  fi
  if ! grep -qF "$said" "$out"; then
    echo "FAIL $change: no line \"$said\""
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "changed archive ok"
exit "$failed"

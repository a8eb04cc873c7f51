#!/usr/bin/env bash
# Every input the tools refuse or cannot find is named, with a non-zero exit code, and
# nothing is written: no input, an empty folder, a missing file, a link to a device, a folder
# where a file is wanted, a file over the size cap.
#   refusals.sh GRAVENMOOR LOCTOOL CONTENTKIT GV_PLAY DATA SCRATCH
set -u
game=$1 loctool=$2 contentkit=$3 gv_play=$4 data=$5 scratch=$6
rm -rf "$scratch" && mkdir -p "$scratch"
. "$(dirname "$0")/check.sh"
S=$scratch

# The inputs. Files over a cap are sparse: they cost no disk.
mkdir "$S/empty" "$S/afolder"
ln -s /dev/null "$S/devlink"
big() { : >"$1" && truncate -s "$2" "$1"; }

# loctool: its data folder, then each file a tool reads.
check 2 err "no tool switch given" "$loctool"
check 2 err "no tool switch given" "$loctool" --data "$S/empty" -editor
check 1 err "\"$S/empty\": it is empty" "$loctool" --data "$S/empty" -exportini
check 1 err "\"$S/missing\": it is missing" "$loctool" --data "$S/missing" -showdup
check 1 err "\"$S/devlink\": it is not a folder" "$loctool" --data "$S/devlink" -decipher
mkdir "$S/noloc" && echo "[Game]" >"$S/noloc/game.ini"
printf '[Common]\r\nSECTION Comment=<<< Common >>>\r\nKEY000001=Kept as written\r\n' >"$S/noloc/loc.ini"
cp "$S/noloc/loc.ini" "$S/loc.ini.before"
check 1 err "no loc.xml in $S/noloc/" "$loctool" --data "$S/noloc" -exportini
cmp -s "$S/loc.ini.before" "$S/noloc/loc.ini" || { echo "FAIL loc.ini was changed"; failed=$((failed + 1)); }
check 1 err "no loc.xml in $S/noloc/" "$loctool" --data "$S/noloc" -import
mkdir "$S/texts" && cp "$data/loc.xml" "$S/texts/loc.xml"
check 1 err "loc_rus.xml, it is missing" "$loctool" --data "$S/texts" -import
ln -s /dev/null "$S/texts/loc_rus.xml"
check 1 err "loc_rus.xml, it is not a regular file" "$loctool" --data "$S/texts" -import
rm "$S/texts/loc_rus.xml" && mkdir "$S/texts/loc_rus.xml"
check 1 err "loc_rus.xml, it is not a regular file" "$loctool" --data "$S/texts" -import
rmdir "$S/texts/loc_rus.xml" && big "$S/texts/loc_rus.xml" 17M
check 1 err "loc_rus.xml, it is larger than 16 MB" "$loctool" --data "$S/texts" -import
cmp -s "$data/loc.xml" "$S/texts/loc.xml" || { echo "FAIL loc.xml was changed"; failed=$((failed + 1)); }
mkdir "$S/badloc" && ln -s /dev/null "$S/badloc/loc.xml"
check 1 err "loc.xml, it is not a regular file" "$loctool" --data "$S/badloc" -showdup
# Named once, by the program.
[ "$(grep -c 'loc\.xml' "$S/.err")" = 1 ] && grep -q '^loctool: ' "$S/.err" ||
    { echo "FAIL loc.xml is not named once by loctool:"; sed 's/^/  /' "$S/.err"; failed=$((failed + 1)); }
# -export without layouts would drop every text on them: a missing screen/ or an empty one.
check 2 err "screen is missing; nothing exported" "$loctool" --data "$S/texts" -export
mkdir "$S/texts/screen"
check 2 err "screen is empty; nothing exported" "$loctool" --data "$S/texts" -export
cmp -s "$data/loc.xml" "$S/texts/loc.xml" || { echo "FAIL loc.xml was changed by -export"; failed=$((failed + 1)); }
[ -e "$S/badloc/dupeslist.txt" ] && { echo "FAIL dupeslist.txt was written"; failed=$((failed + 1)); }

# contentkit: the manifest folder and each manifest in it.
check 2 err "a manifest folder and a data folder are needed" "$contentkit"
check 1 err "$S/missing: it is missing" "$contentkit" "$S/missing" "$S/out"
check 1 err "$S/empty: it is empty" "$contentkit" "$S/empty" "$S/out"
check 1 err "$S/devlink: it is not a folder" "$contentkit" "$S/devlink" "$S/out"
mkdir -p "$S/kits/sub" && echo "# nothing" >"$S/kits/notes.txt"
check 1 err "holds no manifest (*.kit)" "$contentkit" "$S/kits" "$S/out"
ln -s /dev/null "$S/kits/sub/a.kit"
check 1 err "sub/a.kit: it is not a regular file" "$contentkit" "$S/kits" "$S/out"
rm "$S/kits/sub/a.kit" && mkdir "$S/kits/sub/a.kit"
check 1 err "sub/a.kit: it is not a regular file" "$contentkit" "$S/kits" "$S/out"
rmdir "$S/kits/sub/a.kit" && big "$S/kits/sub/a.kit" 17M
check 1 err "sub/a.kit: it is larger than 16 MB" "$contentkit" "$S/kits" "$S/out"
[ -e "$S/out" ] && { echo "FAIL contentkit wrote $S/out"; failed=$((failed + 1)); }

# The game's content tools: -makegroup's list and what it lists, -packscr's pictures, the
# text tools' files.
mkdir "$S/group" && echo "data" >"$S/group/a.bin"
check 1 err+ "group.cfg: it is missing" "$game" --data "$S/group" -makegroup
ln -s /dev/null "$S/group/group.cfg"
check 1 err+ "group.cfg: it is not a regular file" "$game" --data "$S/group" -makegroup
rm "$S/group/group.cfg" && mkdir "$S/group/group.cfg"
check 1 err+ "group.cfg: it is not a regular file" "$game" --data "$S/group" -makegroup
rmdir "$S/group/group.cfg" && big "$S/group/group.cfg" 2M
check 1 err+ "group.cfg: it is larger than 1 MB" "$game" --data "$S/group" -makegroup
rm "$S/group/group.cfg" && printf '*.bin\r\n' >"$S/group/group.cfg" && ln -s /dev/null "$S/group/dev.bin"
check 1 err+ "file dev.bin is not a regular file" "$game" --data "$S/group" -makegroup
[ -e "$S/newgrp.grp" ] && { echo "FAIL newgrp.grp was written"; failed=$((failed + 1)); }
mkdir -p "$S/screens/screen/room" && ln -s /dev/null "$S/screens/screen/room/wall.png"
check 1 err+ "file screen\\room\\wall.png is not a regular file" "$game" --data "$S/screens" -packscr
check 1 err+ "does not exist" "$game" --data "$S/missing" -makegroup
check 1 err+ "cannot be used: it is not a folder" "$game" --data "$S/devlink" -makegroup
check 1 err+ "loc_rus.xml, it is larger than 16 MB" "$game" --data "$S/texts" -import
check 1 err+ "no loc.xml in $S/noloc/" "$game" --data "$S/noloc" -exportini
# The game itself goes on without texts it cannot use, but says so (this folder lacks the
# rest of the data, so the start then ends with the first missing file).
check 1 err+ "loc.xml is not read: it is not a regular file" "$game" --data "$S/badloc"
big "$S/noloc/loc.xml" 17M
check 1 err+ "loc.xml is not read: it is larger than 16 MB" "$game" --data "$S/noloc"

# gv_play: its data folder and its scripts.
check 2 err "a data folder is needed" "$gv_play"
check 1 err "$S/missing: it is missing" "$gv_play" --data "$S/missing" x.play
check 1 err "$S/empty: it is empty" "$gv_play" --data "$S/empty" x.play
check 1 out "$S/none.play: cannot read the script: it is missing" "$gv_play" --data "$data" "$S/none.play"
check 1 out "$S/devlink: cannot read the script: it is not a regular file" "$gv_play" --data "$data" "$S/devlink"
check 1 out "$S/afolder: cannot read the script: it is not a regular file" "$gv_play" --data "$data" "$S/afolder"
big "$S/big.play" 5M
check 1 out "$S/big.play: cannot read the script: it is larger than 4 MB" "$gv_play" --data "$data" "$S/big.play"
finish

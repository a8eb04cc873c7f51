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
# The game itself goes on without texts it cannot use, but says so (these folders lack the
# rest of the data, so the start then ends with the first missing file).
mkdir -p "$S/badloc/Logo/kestova" "$S/noloc/Logo/kestova"
echo "<x/>" >"$S/badloc/Logo/kestova/layout.xml"
echo "<x/>" >"$S/noloc/Logo/kestova/layout.xml"
check 1 err+ "loc.xml is not read: it is not a regular file" "$game" --data "$S/badloc"
big "$S/noloc/loc.xml" 17M
check 1 err+ "loc.xml is not read: it is larger than 16 MB" "$game" --data "$S/noloc"
# A folder without any game data: one line, where the game looked and how to name the data
# (run as from a terminal without a display, where no message box can show it as well).
one_line() { # WHAT: stderr of the last check is one line
    [ "$(wc -l <"$S/.err")" -eq 1 ] || { failed=$((failed + 1)); echo "FAIL $1: $(wc -l <"$S/.err") lines on stderr"; }
}
program_folder=$(cd "$(dirname "$game")" && pwd)
terminal=(env -u GV_BACKEND -u DISPLAY -u WAYLAND_DISPLAY)
check 1 err "gravenmoor: There is no game data in \"$program_folder/\" (the program's folder, as no --data was given): none of its start files, such as \"Logo/kestova/layout.xml\", is there. --data DIR names the game's data folder." "${terminal[@]}" "$game"
one_line "the program without data beside it"
check 1 err "There is no game data in \"$S/empty/\": none of its start files" "${terminal[@]}" "$game" --data "$S/empty"
one_line "the program on an empty folder"
# The headless back end's message box is a log line: the message is still said once.
check 1 err "There is no game data in \"$S/empty/\": none of its start files" env GV_BACKEND=headless "$game" --data "$S/empty"
one_line "the program on an empty folder, headless"

# Inputs that give nothing to do: each is named, the exit code is not 0, nothing is written
# and the input folder is byte for byte as it was.
snapshot() { (cd "$1" && find . -printf '%p %y %s %m\n' | sort && find . -type f -exec md5sum {} + | sort); }
untouched() { # FOLDER: after a row, the folder as before it and nothing written in the scratch folder
    [ "$(snapshot "$1")" = "$2" ] || { echo "FAIL $1 was changed"; failed=$((failed + 1)); }
    for made in newgrp.grp SCREEN_PACKED; do
        [ -e "$S/$made" ] && { echo "FAIL $made was written"; failed=$((failed + 1)); rm -rf "${S:?}/$made"; }
    done
    [ -e "$S/kitout" ] && { echo "FAIL contentkit wrote $S/kitout"; failed=$((failed + 1)); rm -rf "$S/kitout"; }
}
row() { # FOLDER CODE STREAM TEXT COMMAND...: a check whose input folder must stay as it was
    folder=$1 && shift
    was=$(snapshot "$folder")
    check "$@"
    untouched "$folder" "$was"
}
mkdir -p "$S/emptykit" && printf '# only a comment\n\n' >"$S/emptykit/a.kit"
row "$S/emptykit" 1 err "a.kit: it is empty: it declares nothing" "$contentkit" "$S/emptykit" "$S/kitout"
: >"$S/emptykit/a.kit"
row "$S/emptykit" 1 err "a.kit: it is empty: it declares nothing" "$contentkit" "$S/emptykit" "$S/kitout"
mkdir -p "$S/grp/sub" && echo data >"$S/grp/a.bin" && echo data >"$S/grp/sub/b.bin"
for list in '' '\r\n*.bin\r\n'; do
    printf "$list" >"$S/grp/group.cfg"
    row "$S/grp" 1 err+ "group.cfg names no pattern" "$game" --data "$S/grp" -makegroup
done
cfg="$S/grp/group.cfg"
for pattern in '*.none' 'sub' 'none\*.bin r'; do
    printf '*.bin\n%s\n' "$pattern" >"$cfg"
    row "$S/grp" 1 err+ "the pattern \"${pattern% r}\" of $cfg matches no file" "$game" --data "$S/grp" -makegroup
done
for pattern in '..\grp\*.bin' 'sub\..\..\*' '/etc/*' '\etc\*' 'C:\*.bin'; do
    printf '*.bin\n%s\n' "$pattern" >"$cfg"
    row "$S/grp" 1 err+ "the pattern \"$pattern\" of $cfg leads out of the data folder" "$game" --data "$S/grp" -makegroup
done
# Each pattern that names nothing is named, once.
printf '*.none\n*.bin\n*.none\n' >"$cfg"
row "$S/grp" 1 err+ "2 pattern(s) name no file" "$game" --data "$S/grp" -makegroup
row "$S/grp" 1 err+ "cannot be packed: it is missing; nothing to pack" "$game" --data "$S/grp" -packscr
mkdir "$S/grp/screen"
row "$S/grp" 1 err+ "cannot be packed: it is empty; nothing to pack" "$game" --data "$S/grp" -packscr
# An output that refuses the first file is named once, and the run stops there.
echo a >"$S/grp/screen/a.txt" && echo b >"$S/grp/screen/b.txt" && mkdir -p "$S/grp/screen/deep" &&
    echo c >"$S/grp/screen/deep/c.txt"
echo "not ours" >"$S/SCREEN_PACKED"
was=$(snapshot "$S/grp")
check 1 err+ "the output folder $S/SCREEN_PACKED is not a folder" "$game" --data "$S/grp" -packscr
[ "$(snapshot "$S/grp")" = "$was" ] && [ "$(cat "$S/SCREEN_PACKED")" = "not ours" ] ||
    { echo "FAIL -packscr changed its input or the file in its way"; failed=$((failed + 1)); }
rm "$S/SCREEN_PACKED"
[ "$(grep -c SCREEN_PACKED "$S/.err")" -eq 1 ] || { echo "FAIL the output is named more than once"; failed=$((failed + 1)); }
# A failed run leaves nothing it made: A.TXT and the folder DEEP are written before B.TXT
# is refused, and go again.
mkdir "$S/SCREEN_PACKED" && mkfifo "$S/SCREEN_PACKED/B.TXT"
check 1 err+ "SCREEN_PACKED/B.TXT: it is a FIFO" "$game" --data "$S/grp" -packscr
left=$(cd "$S/SCREEN_PACKED" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./B.TXT " ] || { echo "FAIL the failed -packscr left what it made: $left"; failed=$((failed + 1)); }
rm -rf "$S/SCREEN_PACKED"
# A data folder contentkit made and could not finish goes again.
mkdir -p "$S/kit2" && printf 'file notes\\a.txt\n    hello\nfile notes\\a.txt\\b.txt\n    nested under a file\n' >"$S/kit2/a.kit"
row "$S/kit2" 1 err "contentkit: " "$contentkit" "$S/kit2" "$S/kitout"
row "$S/texts" 2 err "two tool switches, -showdup and -decipher" "$loctool" --data "$S/texts" -showdup -decipher
row "$S/grp" 2 err "two content tools, -makegroup and -packscr" "$game" --data "$S/grp" -makegroup -packscr

# In screen-saver mode a start-up error goes to "ScrError.txt" in the per-user data folder
# (no message box), besides its line on stderr.
scr="$GV_USER_DATA_DIR/Gravenmoor Velmorath/ScrError.txt"
rm -f "$scr"
check 1 err "The game data folder \"$S/missing/\" does not exist" "$game" --data "$S/missing" -screensaver
grep -qF "The game data folder \"$S/missing/\" does not exist" "$scr" 2>/dev/null ||
    { echo "FAIL ScrError.txt lacks the start-up error"; failed=$((failed + 1)); }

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

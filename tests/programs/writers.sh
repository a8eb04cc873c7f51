#!/usr/bin/env bash
# Every file the programs write goes only over a regular file or a new name: with a FIFO, a
# device node, a folder or a link to a device in its place, each writer (the shot, the
# settings, each tool's output) refuses it by name and leaves it as it is; the settings store,
# the single-instance lock and the screen saver's log also with a link to nothing (named,
# nothing made where it points) and a link to a regular file (named and left as it is, the
# file it names as it was). (The saves and the players' ini files have their table in
# gv_game_tests, WriterRefusals.)
#   writers.sh GRAVENMOOR LOCTOOL CONTENTKIT GV_PLAY DATA SCRATCH
set -u
game=$1 loctool=$2 contentkit=$3 data=$5 scratch=$6
rm -rf "$scratch" && mkdir -p "$scratch"
. "${0%/*}/check.sh"
S=$scratch
# A process costs tens of milliseconds on a busy machine: what the shell can do itself
# (names, listings, reading a line) it does.
shopt -s nullglob dotglob

# A device node needs the right to make one (root); without it a link to /dev/null stands in.
device_kind="it is a device"
if ! mknod "$S/.probe" c 1 3 2>/dev/null; then
    device_kind="it is a link to a device"
    echo "note: mknod is not permitted here: the device rows use a link to /dev/null"
fi
rm -f "$S/.probe"

plant() { # KIND PATH: puts the thing in place
    [ -d "${2%/*}" ] || mkdir -p "${2%/*}"
    case $1 in
    fifo) mkfifo "$2" ;;
    device) mknod "$2" c 1 3 2>/dev/null || ln -s /dev/null "$2" ;;
    folder) mkdir "$2" && echo kept >"$2/inside" ;;
    devlink) ln -s /dev/null "$2" ;;
    esac
}
why() {
    case $1 in
    fifo) echo "it is a FIFO" ;;
    device) echo "$device_kind" ;;
    folder) echo "it is a folder" ;;
    devlink) echo "it is a link to a device" ;;
    esac
}
looks() { # what a path is: its type, device numbers, inode, link and listing
    stat -c '%F %t:%T %i %N' -- "$1"
    if [ -d "$1" ]; then local inside=("$1"/*) && echo "${inside[*]}"; fi
}

gone() { # PATH...: removes what is there
    local p
    for p; do
        if [ -e "$p" ] || [ -L "$p" ]; then rm -rf "$p"; fi
    done
}

# The inputs the writers work from.
mkdir -p "$S/texts" && cp "$data/loc.xml" "$S/texts/loc.xml"
mkdir -p "$S/group" && echo data >"$S/group/a.bin" && printf '*.bin\n' >"$S/group/group.cfg"
mkdir -p "$S/screens/screen/room" && cp "$(find "$data/screen" -iname '*.png' | head -n 1)" "$S/screens/screen/room/wall.png"
mkdir -p "$S/kits" && printf 'file notes\\a.txt\n    hello\n' >"$S/kits/a.kit"

# The game writes nothing into its data folder.
listing() { find "$data" -printf '%p %y %s %T@\n' | sort; }
data_was=$(listing)

# Each writer: the path it writes, then the command and what it says.
for kind in fifo device folder devlink; do
    w=$(why $kind)
    rm -rf "$S/run" && mkdir -p "$S/run/home"
    run=$S/run
    target() { at=$1 && gone "$at" && plant $kind "$at" && before=$(looks "$at"); }
    unchanged() {
        [ "$(looks "$at")" = "$before" ] || { failed=$((failed + 1)); echo "FAIL $kind at $at was changed"; }
    }
    home() { env GV_USER_DATA_DIR="$run/home" GV_CONFIG_DIR="$run/home" GV_DOCUMENTS_DIR="$run/home" "$@"; }

    target "$run/shot.png"
    check 1 err+ "cannot write the shot $at: $w" "$game" --data "$data" --frames 1 --screenshot "$at"
    unchanged
    target "$run/home/registry.dat"
    check 0 err+ "The settings file $at is not read: $w" home "$game" --data "$data" --frames 1 --screenshot "$run/ok.png"
    unchanged
    target "$S/newgrp.grp"
    check 1 err+ "cannot write $at: $w" "$game" --data "$S/group" -makegroup
    unchanged
    target "$S/SCREEN_PACKED/ROOM/WALL.JPG"
    check 1 err+ "cannot write $at: $w" "$game" --data "$S/screens" -packscr
    unchanged
    for out in loc.ini:-exportini dupeslist.txt:-showdup loc_decipher.xml:-decipher; do
        target "$S/texts/${out%%:*}"
        check 1 err "Cannot write $at: $w" "$loctool" --data "$S/texts" "${out#*:}"
        unchanged
        gone "$at"
    done
    target "$run/out/notes/a.txt"
    check 1 err "cannot write $at: $w" "$contentkit" "$S/kits" "$run/out"
    unchanged
    gone "$S/newgrp.grp" "$S/SCREEN_PACKED"
done
# The settings store, the single-instance lock and the screen saver's error log: over a link
# to nothing each says so by name and makes nothing where the link points; over a link to a
# regular file each that writes there names the link and leaves it (the lock's socket guards
# alone), and the file it names is left as it was. The lock refuses a FIFO and a link to a
# device by name too.
S2=$S/links
env4() { env GV_USER_DATA_DIR="$S2/home" GV_CONFIG_DIR="$S2/home" GV_DOCUMENTS_DIR="$S2/home" "$@"; }
rm -rf "$S2" && mkdir -p "$S2/home"
lock="$S2/home/Brenquist/Gravenmoor - Velmorath CE/Gravenmoor_VelmorathMutex.lock"
scr="$S2/home/Gravenmoor Velmorath/ScrError.txt"
# Each place's link points to a name of its own elsewhere, so that a write through it names
# the writer.
declare -A planted
link_plant() { # KIND PATH: a link to nothing or to a file of someone else's, or the thing itself
    gone "$2"
    [ -d "${2%/*}" ] || mkdir -p "${2%/*}"
    local other=$S2/elsewhere/${2##*/}
    case $1 in
    nolink) ln -s "$other" "$2" ;;
    filelink) mkdir -p "$S2/elsewhere" && echo "someone's own" >"$other" && ln -s "$other" "$2" ;;
    *) plant "$1" "$2" ;;
    esac
    planted[$2]=$(looks "$2")
}
others() { stat -c '%n %i' "$S2/elsewhere"/* 2>/dev/null; } # the files the links point to
others_kept() { # KIND: those files are the same files, and no other was made beside them
    [ "$(others)" = "$others_planted" ] ||
        { failed=$((failed + 1)); echo "FAIL $1: the files where the links point were replaced, or others made"; }
}
link_kept() { # KIND PATH: the place as it was and nothing made where it points; a linked file as it was
    local text= other=$S2/elsewhere/${2##*/}
    case $1 in
    nolink) [ "$(looks "$2")" = "${planted[$2]}" ] && [ ! -e "$other" ] && [ ! -e "$S2/elsewhere" ] ||
                { failed=$((failed + 1)); echo "FAIL $1 at $2 was changed, or made where the link points"; } ;;
    filelink) IFS= read -r -d '' text <"$other"
              [ "$text" = "someone's own"$'\n' ] ||
                  { failed=$((failed + 1)); echo "FAIL $1 at $2: the linked file was written through"; }
              # The settings set a link to a file they cannot read aside, as the link itself.
              [ "$(looks "$2")" = "${planted[$2]}" ] || [ "${2##*/}" = registry.dat ] ||
                  { failed=$((failed + 1)); echo "FAIL $1 at $2: the link was replaced"; } ;;
    *) [ "$(looks "$2")" = "${planted[$2]}" ] ||
           { failed=$((failed + 1)); echo "FAIL $1 at $2 was changed"; } ;;
    esac
}
link_why() {
    case $1 in nolink) echo "it is a link to nothing" ;; filelink) echo "it is a link to a file" ;; *) why "$1" ;; esac
}
also() { # TEXT: the run just checked said this too, on stderr
    rows=$((rows + 1))
    local err=''
    IFS= read -r -d '' err <"$scratch/.err"
    if [[ $err == *"$1"* ]]; then
        echo "ok   the same run: $1"
    else
        failed=$((failed + 1))
        echo "FAIL the same run did not say: $1"
    fi
}
# Each kind in every place that takes it at once, in one run (a start costs most of a second
# of CPU): the settings store over a link, the lock in the place of all but a device node and
# a folder. The game names each place and leaves it, and a link to a regular file is followed
# by nothing it writes (the settings read through it).
for kind in nolink filelink fifo devlink; do
    w=$(link_why $kind)
    places=("$lock") texts=("The single-instance lock $lock is not used: $w")
    case $kind in
    nolink) places+=("$S2/home/registry.dat") texts+=("The settings file $S2/home/registry.dat is not read: $w") ;;
    filelink) places+=("$S2/home/registry.dat") ;;
    esac
    gone "$S2/elsewhere"
    for place in "${places[@]}"; do link_plant $kind "$place"; done
    others_planted=$(others)
    check 0 err+ "${texts[0]}" env4 "$game" --data "$data" --frames 1 --screenshot "$S2/ok.png"
    for text in "${texts[@]:1}"; do also "$text"; done
    for place in "${places[@]}"; do
        link_kept $kind "$place"
        gone "$place"
    done
    others_kept $kind
done
for kind in nolink filelink; do
    w=$(link_why $kind)
    gone "$S2/elsewhere"
    link_plant $kind "$scr"
    others_planted=$(others)
    check 1 err "The game data folder \"$S/missing/\" does not exist" env4 "$game" --data "$S/missing" -screensaver
    ! grep -qF "$scr is not written: $w" "$S/.err" &&
        { failed=$((failed + 1)); echo "FAIL the screen saver's log does not name the $kind"; }
    link_kept $kind "$scr"
    others_kept $kind
done

# Root's runs on a user's files (sudo keeping the user's HOME or naming the user's data): the
# shot over the user's picture and -record with the user's data folder in one start, loctool
# -export and -import on the user's texts. Every file and folder of the user's stays the
# user's with its mode, and root makes nothing of its own there (the demo is not recorded:
# its folder would be root's in the user's data folder).
if [ "$(id -u)" -eq 0 ]; then
    U=$S/user
    rm -rf "$U" && mkdir -p "$U/share" "$U/texts/screen" "$U/sources"
    cp "$data/loc.xml" "$U/texts/loc.xml" && cp "$data/loc.xml" "$U/texts/loc_rus.xml"
    mkdir -p "$U/texts/screen/Login" && cp "$data/screen/Login/layout.xml" "$U/texts/screen/Login/"
    echo 'int main() {}' >"$U/sources/main.cpp"
    cp "$S/screens/screen/room/wall.png" "$U/pic.png"
    chmod 640 "$U/pic.png" "$U/texts/loc.xml"
    chown -R 65534:65534 "$U"
    owners() { find "$U" -printf '%P %U:%G %m\n' | sort; }
    owners_were=$(owners)
    check 0 err+ "Demo: cannot write $U/share/" env GV_USER_DATA_DIR="$U/share" GV_CONFIG_DIR="$U/share" \
        GV_DOCUMENTS_DIR="$U/share" "$game" --data "$data" --frames 1 --screenshot "$U/pic.png" -record
    also "is owned by uid 65534, not by this user (uid 0)"
    check 0 out "Imported $U/texts/loc_rus.xml" "$loctool" --data "$U/texts" -import
    check 0 err+ "" "$loctool" --data "$U/texts" --sources "$U/sources" -export
    rows=$((rows + 1))
    made=$(find "$U" -uid 0)
    kept=$(comm -23 <(printf '%s\n' "$owners_were") <(owners))
    if [ -n "$made$kept" ]; then
        failed=$((failed + 1))
        echo "FAIL root's runs left the user's files otherwise owned; made by root: [$made]; changed: [$kept]"
    else
        echo "ok   root's runs leave every file and folder of the user's the user's"
    fi
else
    echo "skip root's runs on a user's files: needs root"
fi

# From a folder removed under the shell a relative shot has nowhere to go: refused, never
# written into the data folder the game runs in.
check 1 err "cannot write the shot \"s.png\": the folder the command ran in cannot be found" \
    sh -c 'mkdir gone && cd gone && rmdir ../gone && exec "$0" --data "$1" --frames 1 --screenshot s.png' "$game" "$data"
cmp -s "$data/loc.xml" "$S/texts/loc.xml" || { echo "FAIL loc.xml was changed"; failed=$((failed + 1)); }
[ "$(listing)" = "$data_was" ] || { echo "FAIL the game wrote into its data folder"; failed=$((failed + 1)); }
finish

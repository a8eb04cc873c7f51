#!/usr/bin/env bash
# What the four programs a player or packager meets answer to help, version and a wrong
# option: usage on stdout and 0, the version, the usage on stderr and 2.
#   answers.sh GRAVENMOOR LOCTOOL CONTENTKIT GV_PLAY SCRATCH
set -u
game=$1 loctool=$2 contentkit=$3 gv_play=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch"
. "$(dirname "$0")/check.sh"

for p in "$game" "$loctool" "$contentkit" "$gv_play"; do
    name=$(basename "$p")
    check 0 out "Usage: $name" "$p" --help
    check 0 out "Usage: $name" "$p" -h
    check 0 out "  --help, -h" "$p" -h
    check 0 out "$name 1." "$p" --version
    check 2 err "$name: unknown option --bogus" "$p" --bogus
    check 2 err "Usage: $name" "$p" --bogus
    check 2 err "--help takes no value" "$p" --help=yes
done
# The first of help and version wins; a wrong option anywhere still ends with 2.
check 0 out "Usage: gravenmoor" "$game" -screen3 -h --version
check 0 out "gravenmoor 1." "$game" --version --help
check 2 err "--frames needs a value" "$game" --frames
check 2 err "--frames needs a whole number" "$game" --frames=many
check 2 err "unknown option --bogus" "$game" --help --bogus
# The game's one-dash switches are not options: help ends before any switch is acted on.
check 0 out "-makegroup" "$game" -makegroup --help
check 2 err "--data needs a value" "$loctool" -export --data
check 2 err "unknown argument \"-imprt\"" "$loctool" -imprt
check 2 err "no tool switch given" "$loctool"
check 2 err "a manifest folder and a data folder are needed" "$contentkit"
check 2 err "too many arguments" "$contentkit" a b c
check 2 err "a data folder is needed" "$gv_play" x.play
check 2 err "unknown option -x" "$gv_play" --data . -x
check 2 err "--finish takes chapter, story or bonus" "$gv_play" --data . --finish all
finish
